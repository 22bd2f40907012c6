#include "dsp/modal/ModalBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

using norva::dsp::modal::ModalBank;
using norva::dsp::modal::Mode;

namespace {

constexpr double kRate = 48000.0;

std::vector<Mode> manyModes(std::size_t count) {
  std::vector<Mode> modes;
  for (std::size_t i = 0; i < count; ++i) {
    Mode m;
    m.frequency = 40.0 + 61.7 * static_cast<double>(i);
    m.decay = 0.5 + 0.03 * static_cast<double>(i);
    m.inputGain = 1.0 + 0.001 * static_cast<double>(i);
    m.outputGain = (i % 2 == 0 ? 1.0f : -0.7f);
    m.tapGain = 0.25f + 0.001f * static_cast<float>(i);
    modes.push_back(m);
  }
  return modes;
}

} // namespace

TEST(ModalBank, EmptyBankIsSilent) {
  ModalBank bank;
  bank.prepare(kRate, 16);
  bank.excite(1.0f);
  EXPECT_EQ(bank.advance(), 0.0f);
  EXPECT_EQ(bank.tap(), 0.0f);
  EXPECT_EQ(bank.size(), 0u);
  EXPECT_EQ(bank.outputEnergy(), 0.0f);
}

TEST(ModalBank, ModesAtZeroOrNyquistTakeNoSlot) {
  ModalBank bank;
  bank.prepare(kRate, 2);
  const std::vector<Mode> modes{{0.0}, {kRate / 2.0}, {-5.0}, {100.0}, {200.0}, {300.0}};
  bank.setModes(modes);
  EXPECT_EQ(bank.size(), 2u); // 100 Hz and 200 Hz; 300 Hz is beyond the capacity
}

TEST(ModalBank, SingleModeImpulseResponseMatchesClosedForm) {
  const double f = 440.0, d = 3.0, g = 2.0;
  const float force = 1000.0f, outputGain = 0.5f;
  ModalBank bank;
  bank.prepare(kRate, 4);
  const Mode mode{f, d, g, outputGain, 0.0f};
  bank.setModes({&mode, 1});
  EXPECT_EQ(bank.processSample(force), 0.0f); // the force shows from the next sample on
  const double w = 2.0 * std::numbers::pi * f;
  const double r = std::exp(-d / kRate);
  const double scale = force * g / (w * kRate) * outputGain;
  for (int n = 1; n < 4800; ++n) {
    const double expected = scale * std::pow(r, n) * std::sin(n * w / kRate);
    // The float pole drifts by about one rounding step per sample in phase and radius.
    ASSERT_NEAR(bank.advance(), expected, 1e-3 * scale) << "sample " << n;
  }
}

TEST(ModalBank, NegativeDecayRingsForever) {
  ModalBank bank;
  bank.prepare(kRate, 1);
  const Mode mode{1000.0, -2.0, 1.0, 1.0f, 0.0f};
  bank.setModes({&mode, 1});
  bank.excite(1.0f);
  const float start = bank.outputEnergy();
  for (int i = 0; i < 48000; ++i)
    bank.advance();
  EXPECT_NEAR(bank.outputEnergy(), start, 1e-2 * start); // float pole radius within rounding of 1
}

TEST(ModalBank, FewerModesSilenceTheDroppedSlotsOnly) {
  ModalBank bank;
  bank.prepare(kRate, 8);
  const auto modes = manyModes(4);
  bank.setModes(modes);
  bank.excite(1.0f);
  for (int i = 0; i < 100; ++i)
    bank.advance();
  const float before = bank.outputEnergy();
  bank.setModes({modes.data(), 2});
  const float survivors = bank.outputEnergy();
  EXPECT_GT(survivors, 0.0f);
  EXPECT_LT(survivors, before);
  // Growing the set again brings the dropped slots back silent, not with their old state.
  bank.setModes(modes);
  EXPECT_FLOAT_EQ(bank.outputEnergy(), survivors);
}

TEST(ModalBank, ResetSilencesAndKeepsModes) {
  ModalBank bank;
  bank.prepare(kRate, 8);
  bank.setModes(manyModes(8));
  bank.excite(1.0f);
  bank.advance();
  bank.reset();
  EXPECT_EQ(bank.outputEnergy(), 0.0f);
  EXPECT_EQ(bank.tap(), 0.0f);
  EXPECT_EQ(bank.size(), 8u);
}

TEST(ModalBank, HugeCapacityIsALengthError) {
  ModalBank bank;
  EXPECT_THROW(bank.prepare(kRate, std::numeric_limits<std::size_t>::max()), std::length_error);
}

// A plain scalar reference of the bank: complex state, pole, input and weights in double.
struct ReferenceBank {
  std::vector<std::complex<double>> state, pole;
  std::vector<double> excitation, outputWeight, tapWeight;

  explicit ReferenceBank(const std::vector<Mode>& modes) {
    for (const Mode& m : modes) {
      const double w = 2.0 * std::numbers::pi * m.frequency;
      pole.push_back(std::exp(-m.decay / kRate) * std::polar(1.0, w / kRate));
      excitation.push_back(m.inputGain / (w * kRate));
      outputWeight.push_back(m.outputGain);
      tapWeight.push_back(m.tapGain);
      state.emplace_back(0.0, 0.0);
    }
  }
  void excite(double force) {
    for (std::size_t j = 0; j < state.size(); ++j)
      state[j] += force * excitation[j];
  }
  std::pair<double, double> advance() {
    double out = 0.0, tap = 0.0;
    for (std::size_t j = 0; j < state.size(); ++j) {
      state[j] *= pole[j];
      out += outputWeight[j] * state[j].imag();
      tap += tapWeight[j] * state[j].imag();
    }
    return {out, tap};
  }
};

// Block rendering (groups of 32 and of 8 modes, chunks of 64 samples) against the scalar
// recursion, sample by sample, for bank sizes that exercise every path.
TEST(ModalBank, RenderBlockMatchesScalarReference) {
  for (const std::size_t count : {1u, 7u, 8u, 33u, 300u}) {
    SCOPED_TRACE(count);
    const auto modes = manyModes(count);
    ModalBank block, scalar;
    block.prepare(kRate, count);
    scalar.prepare(kRate, count);
    block.setModes(modes);
    scalar.setModes(modes);
    ReferenceBank reference(modes);
    block.excite(100.0f);
    scalar.excite(100.0f);
    reference.excite(100.0);

    std::vector<float> out(1000, 0.0f), tap(1000, 0.0f);
    block.renderBlock({out.data(), 130}, {tap.data(), 130}); // two full chunks and a tail
    block.renderBlock({out.data() + 130, 870}, {tap.data() + 130, 870});

    double peak = 0.0;
    std::vector<std::pair<double, double>> expected;
    for (std::size_t t = 0; t < out.size(); ++t) {
      expected.push_back(reference.advance());
      peak = std::max(peak, std::abs(expected.back().first));
    }
    for (std::size_t t = 0; t < out.size(); ++t) {
      const float fromAdvance = scalar.advance();
      ASSERT_NEAR(out[t], expected[t].first, 2e-4 * peak) << "sample " << t;
      ASSERT_NEAR(fromAdvance, expected[t].first, 2e-4 * peak) << "sample " << t;
      ASSERT_NEAR(out[t], fromAdvance, 1e-4 * peak) << "sample " << t;
      ASSERT_NEAR(tap[t], expected[t].second, 2e-4 * peak) << "sample " << t;
    }
    EXPECT_NEAR(block.tap(), scalar.tap(), 1e-4 * peak);
  }
}

TEST(ModalBank, RenderBlockWithoutTapStillUpdatesTheTap) {
  const auto modes = manyModes(20);
  ModalBank a, b;
  for (ModalBank* bank : {&a, &b}) {
    bank->prepare(kRate, 20);
    bank->setModes(modes);
    bank->excite(10.0f);
  }
  std::vector<float> out(100, 0.0f);
  a.renderBlock(out, {});
  for (int i = 0; i < 100; ++i)
    b.advance();
  EXPECT_NEAR(a.tap(), b.tap(), 1e-6f * std::abs(b.tap()) + 1e-12f);
}

// A driven block is processSample sample by sample, within the rounding of its other order of
// additions: the force of each sample enters after that sample's output was read, across the
// kernel's chunks and between calls; an empty bank writes silence.
TEST(ModalBank, ProcessBlockIsProcessSampleSampleBySample) {
  for (const std::size_t count : {1u, 16u, 33u}) {
    SCOPED_TRACE(count);
    const auto modes = manyModes(count);
    ModalBank block, scalar;
    for (ModalBank* bank : {&block, &scalar}) {
      bank->prepare(kRate, count);
      bank->setModes(modes);
    }
    std::vector<float> force(300), out(300, 7.0f);
    for (std::size_t t = 0; t < force.size(); ++t)
      force[t] = t % 50 == 0 ? 3.0f : static_cast<float>(std::sin(0.37 * static_cast<double>(t)));
    block.processBlock({force.data(), 130}, {out.data(), 130}); // two full chunks and a tail
    block.processBlock({force.data() + 130, 170}, {out.data() + 130, 170});
    float peak = 0.0f;
    std::vector<float> expected;
    for (const float f : force) {
      expected.push_back(scalar.processSample(f));
      peak = std::max(peak, std::abs(expected.back()));
    }
    ASSERT_GT(peak, 0.0f);
    for (std::size_t t = 0; t < out.size(); ++t)
      ASSERT_NEAR(out[t], expected[t], 1e-5f * peak) << "sample " << t;
    EXPECT_NEAR(block.tap(), scalar.tap(), 1e-5f * std::abs(scalar.tap()) + 1e-9f);
  }
  ModalBank empty;
  empty.prepare(kRate, 4);
  std::vector<float> force(10, 1.0f), out(10, 7.0f);
  empty.processBlock(force, out);
  for (const float x : out)
    EXPECT_EQ(x, 0.0f);
}
