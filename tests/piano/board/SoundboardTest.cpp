/*
 * These tests drive a Soundboard through the Board fixture, which owns the soundboard, zeroed port
 * input and output, stereo microphone buffers and per-port listening flags, and prepares it at 48
 * kHz before any call. They check that the microphones stay silent until a model is selected while
 * mode levels still move, that perspective picks mode gains from the close or far radiation
 * tables, and the warmth curve. They also check the bridge coupling limits, an impulse against a
 * scalar complex-pole recursion, that processing allocates nothing, and that short input is
 * refused.
 */
#include "piano/board/Soundboard.h"
#include "piano/documents/BoardDocuments.h"
#include "piano/model/PianoModel.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <vector>

using namespace norva::piano;

namespace {

constexpr double kRate = 48000.0;
// One section spans the whole block, and each port owns a kBlock-long row in input and ports, so
// input[p * kBlock + j] is port p at sample j.
constexpr std::size_t kBlock = kMaxSection;

struct Board {
  std::unique_ptr<Soundboard> board = std::make_unique<Soundboard>(embeddedBoards());
  std::vector<float> input = std::vector<float>(kPorts * kBlock, 0.0f);
  std::vector<float> ports = std::vector<float>(kPorts * kBlock, 0.0f);
  std::vector<float> left = std::vector<float>(kBlock, 0.0f);
  std::vector<float> right = std::vector<float>(kBlock, 0.0f);
  std::array<bool, kPorts> listening{};

  Board() { board->prepare(kRate); }
  // Only the microphone buffers are cleared per call; the ports vector is not, so the tests read
  // ports after a single call.
  void process(std::size_t n, Soundboard::Bank bank = Soundboard::Bank::strings) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    board->process(bank, input, n, left, right, ports, listening, {});
  }
};

} // namespace

TEST(Soundboard, SilentUntilGainsAreSetButTheModesMove) {
  Board b;
  // Impulse on port 3 at sample 0.
  b.input[3 * kBlock] = 1.0f;
  b.process(64);
  for (float x : b.left)
    ASSERT_EQ(x, 0.0f);
  // With no model selected the left output stays zero yet mode 0 rings; selecting a model then
  // clears every mode level.
  EXPECT_GT(b.board->modeLevel(0), 0.0f);
  b.board->select(ModelKind::upright);
  for (std::size_t m = 0; m < b.board->modeCount(); ++m)
    ASSERT_EQ(b.board->modeLevel(m), 0.0f);
}

TEST(Soundboard, PerspectiveWeighsCloseAndFarRadiation) {
  Board b;
  b.board->select(ModelKind::concertGrand);
  const BoardData& data = b.board->data();
  for (const float distance : {0.0f, 1.0f}) {
    b.board->setPerspective(distance, 0.5f);
    // Distance 0 reads the close table at scale 1, distance 1 the far table scaled by
    // farCompensation. Each gain is also multiplied by the radiation correction turned from dB to
    // amplitude, so -6 dB gives 10^(-0.3), about 0.501.
    const auto& R = data.radiation[distance == 0.0f ? BoardData::close : BoardData::far];
    const double scale = distance == 0.0f ? 1.0 : b.board->setup().farCompensation;
    for (std::size_t m = 0; m < data.modeCount; ++m) {
      const double c = std::pow(10.0, data.radiationCorrectionDb(data.frequencyHz[m]) / 20.0);
      const auto g = b.board->gains(m);
      ASSERT_NEAR(g[0], scale * R[BoardData::left].im[m] * c, 1e-6 * std::abs(g[0]) + 1e-12);
      ASSERT_NEAR(g[1], scale * R[BoardData::left].re[m] * c, 1e-6 * std::abs(g[1]) + 1e-12);
      ASSERT_NEAR(g[3], scale * R[BoardData::right].re[m] * c, 1e-6 * std::abs(g[3]) + 1e-12);
    }
  }
  const auto before = b.board->gains(5);
  // Moving both perspective values by 0.0015 must leave the gains bit-identical.
  b.board->setPerspective(1.0015f, 0.5015f);
  EXPECT_EQ(b.board->gains(5), before);
}

TEST(Soundboard, WarmthCurve) {
  EXPECT_NEAR(warmthDb(250.0, 1.0), 2.0 + 1.5 * 2.0, 1e-9); // bell plus two octaves of tilt
  EXPECT_NEAR(warmthDb(1000.0, 0.5), 0.0, 1e-12);
  EXPECT_NEAR(warmthDb(4000.0, 0.0), -warmthDb(4000.0, 1.0), 1e-12);
  // Frequencies are held at a floor: 0.1 Hz gives exactly the 1 Hz value.
  EXPECT_EQ(warmthDb(0.1, 1.0), warmthDb(1.0, 1.0));
}

TEST(Soundboard, BridgeCouplingStaysBoundedAndBelowNyquist) {
  Board b;
  for (int kind = 0; kind < kModelCount; ++kind) {
    b.board->select(static_cast<ModelKind>(kind));
    for (int k = 0; k < 88; ++k) {
      const NoteParameters note =
          computeNote(scaleDesign(static_cast<ModelKind>(kind)), k + 21, 440.0);
      const auto coupling = b.board->bridgeCoupling(k);
      for (int n = 1; n <= 128; ++n) {
        const std::complex<float> c = coupling[static_cast<std::size_t>(n - 1)];
        // Stiff-string partial n sits at n f sqrt((1 + B n^2) / (1 + B)), so partial 1 is exactly
        // f. Partials above 24 kHz must couple as zero, the rest with positive real part and
        // imaginary part at most twice it.
        const double fn = n * note.frequency *
                          std::sqrt((1 + note.inharmonicity * n * n) / (1 + note.inharmonicity));
        if (fn > 0.5 * kRate) {
          ASSERT_EQ(c, std::complex<float>(0.0f, 0.0f)) << k << " " << n;
        } else {
          ASSERT_GT(c.real(), 0.0f);
          ASSERT_LE(std::abs(c.imag()), 2.0f * c.real() * (1.0f + 1e-6f));
        }
      }
    }
  }
}

// An impulse at one port against a plain scalar recursion built from the setup: the
// microphones hear it from the next sample on, the listening ports at once.
TEST(Soundboard, ImpulseMatchesScalarReference) {
  Board b;
  b.board->select(ModelKind::smallGrand);
  b.board->setPerspective(0.3f, 0.6f);
  const Soundboard::Setup& s = b.board->setup();
  const std::size_t N = s.modeCount;
  const std::size_t port = 4;
  b.listening[port] = true;
  b.listening[7] = true;
  b.input[port * kBlock] = 2.0f;
  b.process(kBlock);

  // Per sample each mode state is first rotated by its pole, then read, and only then gets the
  // input. So the impulse at j = 0 reaches the microphones at j = 1, while port 7 hears it at once
  // through the portGram term.
  std::vector<std::complex<double>> z(N);
  for (std::size_t j = 0; j < kBlock; ++j) {
    double left = 0.0, tap7 = 0.0;
    for (std::size_t m = 0; m < N; ++m) {
      z[m] *= std::complex<double>(s.poleRe[m], s.poleIm[m]);
      const auto g = b.board->gains(m);
      left += g[0] * z[m].real() + g[1] * z[m].imag();
      tap7 += s.portTap[7 * N + m] * z[m].imag();
    }
    const double input = j == 0 ? 2.0 : 0.0;
    tap7 += s.portGram[7 * kPorts + port] * input;
    if (j == 0) {
      ASSERT_EQ(b.left[0], 0.0f);
      ASSERT_NEAR(b.ports[7 * kBlock], tap7, 1e-6 * std::abs(tap7));
      ASSERT_NE(b.ports[7 * kBlock], 0.0f);
    } else {
      ASSERT_NEAR(b.left[j], left, 1e-4 * std::abs(left) + 1e-9) << j;
      ASSERT_NEAR(b.ports[7 * kBlock + j], tap7, 1e-4 * std::abs(tap7) + 1e-6) << j;
    }
    for (std::size_t m = 0; m < N; ++m)
      z[m] += input * s.portInput[port * N + m];
  }
  // Ports that do not listen are zeroed.
  for (std::size_t j = 0; j < kBlock; ++j)
    ASSERT_EQ(b.ports[2 * kBlock + j], 0.0f);
}

TEST(Soundboard, ProcessDoesNotAllocate) {
  Board b;
  b.board->select(ModelKind::concertGrand);
  b.listening.fill(true);
  for (std::size_t i = 0; i < b.input.size(); i += 5)
    b.input[i] = 0.1f;
  // Counting starts here, so the perspective change and the 17-sample sympathetic call are covered
  // too.
  norva::testing::AllocationGuard guard;
  b.board->setPerspective(0.7f, 0.2f);
  b.process(kBlock);
  b.process(17, Soundboard::Bank::sympathetic);
  EXPECT_EQ(guard.violations(), 0);
}

// A port block shorter than its twelve rows is refused rather than read past its end.
TEST(Soundboard, AShortBlockIsIgnored) {
  Board b;
  // A single row of kBlock samples, less than the fixture's full port block.
  std::vector<float> shortInput(kBlock, 1.0f);
  b.board->process(Soundboard::Bank::strings, shortInput, kBlock, b.left, b.right, b.ports,
                   b.listening, {});
  for (std::size_t m = 0; m < b.board->modeCount(); ++m)
    ASSERT_EQ(b.board->modeLevel(m), 0.0f);
}
