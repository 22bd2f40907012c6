#include "piano/strings/PianoChorus.h"
#include "piano/strings/ContactStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <vector>

using namespace norva::piano;

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = std::numbers::pi;

NoteParameters note(int key) {
  return computeNote(scaleDesign(ModelKind::smallGrand), key, 440.0);
}

struct Chorus {
  PianoChorus chorus;
  explicit Chorus(double rate = kRate) { chorus.prepare(rate); }
  void configure(const NoteParameters& p, std::vector<double> detune = {0, 0, 0},
                 std::vector<std::complex<float>> coupling = {}, Voicing voicing = {}) {
    chorus.configure(p, voicing, detune, coupling, {});
  }
};

} // namespace

TEST(PianoChorus, OneStringKeyHasStringModeAndCompanionPerPartial) {
  Chorus c;
  const NoteParameters p = note(24);
  ASSERT_EQ(p.stringCount, 1);
  c.configure(p);
  const auto& ch = c.chorus;
  ASSERT_EQ(ch.size() % 2, 0u);
  for (std::size_t j = 0; j < ch.size(); j += 2) {
    EXPECT_FALSE(ch.isCompanion(j));
    EXPECT_TRUE(ch.isCompanion(j + 1));
    EXPECT_EQ(ch.partialOf(j), ch.partialOf(j + 1));
    // The string mode is s - c: the coupling adds to the free string's decay.
    const int n = ch.partialOf(j) + 1;
    const double fn =
        n * p.frequency * std::sqrt((1 + p.inharmonicity * n * n) / (1 + p.inharmonicity));
    const double sigma =
        p.fundamentalDecay + p.frequencyDamping * (fn * fn - p.frequency * p.frequency);
    EXPECT_NEAR(ch.pole(j).real(), -sigma - defaultBridgeCoupling(fn), 1e-9);
    // The companion rings 0.05 to 0.35 Hz above the partial.
    const double above = (ch.pole(j + 1).imag() - 2 * kPi * fn) / (2 * kPi);
    EXPECT_GE(above, 0.05 - 1e-9);
    EXPECT_LE(above, 0.35 + 1e-9);
  }
}

TEST(PianoChorus, UncoupledStringsRingAtTheirDetunedFrequencies) {
  NoteParameters p = note(50);
  ASSERT_EQ(p.stringCount, 2);
  p.partialCount = 3;
  Chorus c;
  const std::vector<std::complex<float>> zero(3, {0.0f, 0.0f});
  c.configure(p, {-3.0, 3.0}, zero);
  for (std::size_t j = 0; j < c.chorus.size(); ++j) {
    if (c.chorus.isCompanion(j))
      continue;
    const int n = c.chorus.partialOf(j) + 1;
    const double B = p.inharmonicity;
    const double wn = 2 * kPi * n * p.frequency * std::sqrt((1 + B * n * n) / (1 + B));
    const double cents = 1200.0 * std::log2(c.chorus.pole(j).imag() / wn);
    // The per-partial jitter is at most 0.05 cent.
    EXPECT_NEAR(std::abs(cents), 3.0, 0.06);
  }
}

TEST(PianoChorus, CouplingSplitsTheDecayOfSumAndDifferenceModes) {
  NoteParameters p = note(50);
  p.partialCount = 1;
  Chorus c;
  c.configure(p, {0.0, 0.0}, {{2.0f, 0.0f}});
  ASSERT_EQ(c.chorus.size(), 3u);
  const double a = -c.chorus.pole(0).real(), b = -c.chorus.pole(1).real();
  // In-phase motion loads the bridge with both strings (fast decay); the antiphase mode
  // hardly moves it (slow decay).
  EXPECT_GT(std::max(a, b) - std::min(a, b), 3.0);
  EXPECT_LE(-std::max(a, b), -p.fundamentalDecay + 1e-7 * 2 * kPi * p.frequency);
}

TEST(PianoChorus, PartialListEndsBelowNyquist) {
  const NoteParameters p = note(60);
  Chorus c(8000.0);
  c.configure(p);
  int partials = 0;
  for (std::size_t j = 0; j < c.chorus.size(); ++j)
    partials = std::max(partials, c.chorus.partialOf(j) + 1);
  const double B = p.inharmonicity;
  const auto wn = [&](int n) {
    return 2 * kPi * n * p.frequency * std::sqrt((1 + B * n * n) / (1 + B));
  };
  const double limit = 0.98 * kPi * 8000.0;
  EXPECT_LT(wn(partials) * std::pow(2.0, 0.01), limit);
  EXPECT_GE(wn(partials + 1) * std::pow(2.0, 0.01), limit);
  EXPECT_LT(partials, p.partialCount);
}

TEST(PianoChorus, NeverMoreThan512Modes) {
  Chorus c(44100.0);
  for (int kind = 0; kind < kModelCount; ++kind)
    for (int key = 21; key <= 108; ++key) {
      c.chorus.configure(computeNote(scaleDesign(static_cast<ModelKind>(kind)), key, 440.0), {},
                         std::array<double, 3>{-0.2, 0.0, 0.2}, {}, {});
      ASSERT_LE(c.chorus.size(), PianoChorus::kMaxModes);
      ASSERT_GT(c.chorus.size(), 0u);
    }
}

TEST(PianoChorus, DamperChangesBelowHalfAPercentAreIgnored) {
  Chorus c;
  c.configure(note(60));
  c.chorus.setDamperEngagement(0.5);
  const auto before = c.chorus.currentPole(0);
  c.chorus.setDamperEngagement(0.503);
  EXPECT_EQ(c.chorus.currentPole(0), before);
  EXPECT_EQ(c.chorus.damperEngagementValue(), 0.5);
  c.chorus.setDamperEngagement(0.506);
  EXPECT_LT(std::abs(c.chorus.currentPole(0)), std::abs(before));
}

// The first damper move computes every pole afresh; later moves reuse the modes' turns. A
// damper reaching an engagement over several moves gives the poles bit for bit of one move.
TEST(PianoChorus, DamperMovesGiveThePolesOfOneMove) {
  const std::vector<std::vector<double>> travels{
      {0.2, 0.9}, {0.5, 0.3, 1.0}, {1.0, 0.0}, {0.01, 0.4, 0.41, 0.7}};
  for (const int key : {21, 45, 60, 100}) {
    for (const auto& travel : travels) {
      SCOPED_TRACE(::testing::Message() << "key " << key << " to " << travel.back());
      Chorus moved, once;
      moved.configure(note(key));
      once.configure(note(key));
      for (const double engagement : travel)
        moved.chorus.setDamperEngagement(engagement, true);
      once.chorus.setDamperEngagement(travel.back(), true);
      for (std::size_t j = 0; j < moved.chorus.size(); ++j)
        ASSERT_EQ(moved.chorus.currentPole(j), once.chorus.currentPole(j)) << "mode " << j;
    }
  }
}

// The quick decision whether the strings are quieter than a level is exactly energy()'s, near
// the level too (where the quick sum defers to energy()).
TEST(PianoChorus, QuieterThanDecidesAsEnergy) {
  Chorus c;
  c.configure(note(52));
  c.chorus.excite(3.0f);
  std::vector<float> block(4800);
  for (int pass = 0; pass < 6; ++pass) {
    c.chorus.renderBlock(block);
    const float e = c.chorus.energy();
    ASSERT_GT(e, 0.0f);
    for (const float factor : {0.5f, 0.998f, 0.99999f, 1.0f, 1.00001f, 1.002f, 2.0f}) {
      const float level = e * factor;
      EXPECT_EQ(c.chorus.quieterThan(level), e < level) << "pass " << pass << " x" << factor;
    }
    EXPECT_FALSE(c.chorus.quieterThan(e));
    EXPECT_TRUE(c.chorus.quieterThan(std::nextafter(e, 1.0f)));
    c.chorus.setDamperEngagement(0.2 * (pass + 1), true);
  }
  c.chorus.reset();
  EXPECT_TRUE(c.chorus.quieterThan(1e-30f));
  EXPECT_FALSE(c.chorus.quieterThan(0.0f));
}

TEST(PianoChorus, AtRestThereIsNoGlide) {
  Chorus c;
  c.configure(note(40));
  c.chorus.updateGlide();
  EXPECT_EQ(c.chorus.currentGlide(), 0.0);
  for (std::size_t j = 0; j < c.chorus.size(); ++j)
    ASSERT_EQ(c.chorus.currentPole(j), c.chorus.basePole(j));
}

TEST(PianoChorus, LoudVibrationRaisesThePitchAndTheDamperKeepsIt) {
  Chorus c;
  c.configure(note(33));
  for (int i = 0; i < 40; ++i)
    c.chorus.excite(2000.0f);
  for (int i = 0; i < 30; ++i)
    c.chorus.updateGlide();
  const double glide = c.chorus.currentGlide();
  ASSERT_GT(glide, 0.0);
  EXPECT_LE(glide, 0.003);
  EXPECT_GT(std::arg(c.chorus.currentPole(0)), std::arg(c.chorus.basePole(0)));
  // Moving the damper recomputes the poles but keeps them turned by the glide.
  c.chorus.setDamperEngagement(0.3);
  EXPECT_GT(std::arg(c.chorus.currentPole(0)), std::arg(c.chorus.basePole(0)));
}

TEST(PianoChorus, RestrikeTapStartsAtZero) {
  Chorus c;
  c.configure(note(60));
  c.chorus.beginStrike();
  c.chorus.advance();
  c.chorus.excite(50.0f);
  for (int i = 0; i < 200; ++i)
    c.chorus.advance();
  c.chorus.endStrike();
  ASSERT_GT(c.chorus.energy(), 0.0f);
  ASSERT_NE(c.chorus.tap(), 0.0f);
  c.chorus.beginStrike();
  EXPECT_EQ(c.chorus.tap(), 0.0f);
  c.chorus.advance();
  EXPECT_NEAR(c.chorus.tap(), 0.0f, 1e-9f); // the strings ring, but not from this stroke
}

TEST(PianoChorus, ResetChorusHasNoEnergy) {
  Chorus c;
  c.configure(note(60));
  c.chorus.excite(1.0f);
  c.chorus.reset();
  EXPECT_EQ(c.chorus.energy(), 0.0f);
}

// Block rendering (with silent groups skipped, in blocks of any length, the damper moving
// half way) against a plain scalar recursion built from the chorus's own poles, input and
// output weights.
TEST(PianoChorus, RenderBlockMatchesScalarReference) {
  for (const int key : {21, 45, 60, 90}) {
    SCOPED_TRACE(key);
    Voicing voicing;
    voicing.trebleDamping = 40.0; // upper partials die fast, so whole groups fall silent
    Chorus a, b;
    a.configure(note(key), {-0.2, 0.0, 0.2}, {}, voicing);
    b.configure(note(key), {-0.2, 0.0, 0.2}, {}, voicing);
    a.chorus.excite(30.0f);
    b.chorus.excite(30.0f);

    const std::size_t modes = a.chorus.size();
    std::vector<std::complex<double>> z(modes), pole(modes), weight(modes);
    for (std::size_t j = 0; j < modes; ++j) {
      z[j] = std::complex<double>(a.chorus.input(j)) * 30.0;
      weight[j] = std::complex<double>(a.chorus.outputWeight(j));
    }
    const auto takePoles = [&] {
      for (std::size_t j = 0; j < modes; ++j)
        pole[j] = std::complex<double>(a.chorus.currentPole(j));
    };
    takePoles();

    const std::size_t length = 24000, half = 12000;
    const std::size_t blocks[] = {203, 5, 64, 1, 96, 130};
    std::vector<float> block(length, 0.0f);
    double peak = 0.0;
    std::vector<double> expected(length);
    for (std::size_t start = 0, i = 0; start < length; ++i) {
      const std::size_t end =
          std::min({start + blocks[i % std::size(blocks)], length, start < half ? half : length});
      a.chorus.renderBlock({block.data() + start, end - start});
      for (std::size_t t = start; t < end; ++t) {
        const float stepped = b.chorus.advance();
        double out = 0.0;
        for (std::size_t j = 0; j < modes; ++j) {
          z[j] *= pole[j];
          out += weight[j].imag() * z[j].imag() + weight[j].real() * z[j].real();
        }
        expected[t] = out;
        peak = std::max(peak, std::abs(out));
        ASSERT_NEAR(stepped, out, 1e-3 * peak + 1e-4) << "sample " << t;
      }
      start = end;
      if (start == half) {
        a.chorus.setDamperEngagement(0.5, true);
        b.chorus.setDamperEngagement(0.5, true);
        takePoles();
      }
    }
    for (std::size_t t = 0; t < length; ++t) {
      // Silenced groups held less than 1e-9 of weighted energy: 3e-5 in amplitude.
      ASSERT_NEAR(block[t], expected[t], 1e-3 * peak + 1e-4) << "sample " << t;
    }
  }
}

// A sample split into sub-steps (as while the hammer touches the strings) moves every mode as
// far as one whole step: the sub-step poles are the roots of the sample's poles.
TEST(PianoChorus, SubstepsAddUpToOneSample) {
  for (const int key : {60, 96}) {
    for (const int substeps : {1, 3, PianoChorus::kMaxSubsteps}) {
      SCOPED_TRACE(testing::Message() << "key " << key << ", " << substeps << " sub-steps");
      Chorus whole, split;
      whole.configure(note(key), {-0.2, 0.0, 0.2});
      split.configure(note(key), {-0.2, 0.0, 0.2});
      whole.chorus.beginStrike();
      split.chorus.beginStrike();
      whole.chorus.excite(30.0f);
      split.chorus.excite(30.0f);
      split.chorus.setSubsteps(substeps);
      double peak = 0.0, tapPeak = 0.0;
      for (int t = 0; t < 2000; ++t) {
        const float expected = whole.chorus.advance();
        float stepped = 0.0f;
        for (int s = 0; s < substeps; ++s)
          stepped = split.chorus.advanceSubstep();
        peak = std::max(peak, std::abs(static_cast<double>(expected)));
        tapPeak = std::max(tapPeak, std::abs(static_cast<double>(whole.chorus.tap())));
        ASSERT_NEAR(stepped, expected, 1e-3 * peak + 1e-6) << "sample " << t;
        ASSERT_NEAR(split.chorus.tap(), whole.chorus.tap(), 1e-3 * tapPeak + 1e-12)
            << "sample " << t;
      }
    }
  }
}

// A contact on strings at rest takes its sub-step poles from logarithms tabled with the design,
// and a second call with the same poles keeps the roots it has: both must give the samples that
// roots taken afresh give, also once the damper or the glide has moved the poles.
TEST(PianoChorus, TabledAndKeptSubstepPolesMatchFreshOnes) {
  const std::vector<double> detune{-0.2, 0.0, 0.2};
  for (const int key : {64, 84, 100}) {
    for (const int substeps : {2, 7, PianoChorus::kMaxSubsteps}) {
      SCOPED_TRACE(testing::Message() << "key " << key << ", " << substeps << " sub-steps");
      KeyModes plain, tabled;
      for (KeyModes* m : {&plain, &tabled}) {
        m->allocate();
        designKeyModes(*m, 1.0 / kRate, note(key), Voicing{}, detune, {}, {});
      }
      tableRestLogs(tabled);
      ASSERT_TRUE(tabled.hasRestLogs);
      ASSERT_FALSE(plain.hasRestLogs);

      // Each chorus: which design, whether the roots are first taken at rest and kept.
      struct Case {
        const KeyModes* modes;
        bool takenAtRest;
      };
      const auto play = [&](Case c, int stage) {
        Chorus ch;
        ch.chorus.install(*c.modes);
        if (c.takenAtRest)
          ch.chorus.setSubsteps(substeps);
        if (stage == 1)
          ch.chorus.setDamperEngagement(0.4, true);
        ch.chorus.beginStrike();
        ch.chorus.excite(3000.0f);
        if (stage == 2) {
          for (int i = 0; i < 40; ++i)
            ch.chorus.excite(2000.0f);
          for (int i = 0; i < 30; ++i)
            ch.chorus.updateGlide();
          EXPECT_GT(ch.chorus.currentGlide(), 0.0);
        }
        ch.chorus.setSubsteps(substeps);
        std::vector<float> out;
        for (int t = 0; t < 300; ++t) {
          for (int s = 0; s < substeps; ++s)
            out.push_back(ch.chorus.advanceSubstep());
          out.push_back(ch.chorus.tap());
        }
        return out;
      };
      for (const int stage : {0, 1, 2}) {
        SCOPED_TRACE(stage == 0 ? "at rest" : stage == 1 ? "damper moved" : "gliding");
        const std::vector<float> reference = play({&plain, false}, stage);
        for (const Case c : {Case{&tabled, false}, Case{&tabled, true}, Case{&plain, true}})
          EXPECT_EQ(std::memcmp(play(c, stage).data(), reference.data(),
                                reference.size() * sizeof(float)),
                    0);
      }
    }
  }
}

// The contact's fused sweep (the force of the step before entering with the turn, the output
// read only where asked) against the modal kernel's two passes, to the last bit: a stroke on
// strings at rest, then a second stroke on the sounding strings, for bass to treble keys and
// whole samples or sub-steps.
TEST(PianoChorus, FusedContactStepsMatchTwoPasses) {
  if (!contact::available())
    GTEST_SKIP() << "this build or CPU takes the two passes only";
  const auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  for (const int key : {21, 45, 60, 90, 105}) {
    for (const int substeps : {1, 5}) {
      SCOPED_TRACE(testing::Message() << "key " << key << ", " << substeps << " sub-steps");
      Chorus fused, passes;
      fused.configure(note(key), {-0.2, 0.0, 0.2});
      passes.configure(note(key), {-0.2, 0.0, 0.2});
      passes.chorus.useFusedSteps(false);
      fused.chorus.setSubsteps(substeps);
      passes.chorus.setSubsteps(substeps);
      const bool split = substeps > 1;
      for (int stroke = 0; stroke < 2; ++stroke) {
        fused.chorus.beginStrike();
        passes.chorus.beginStrike();
        // A raised-sine pulse of force from the taps, zero forces at its ends.
        for (int t = 0; t < 120; ++t) {
          for (int s = 0; s < substeps; ++s) {
            const bool last = s + 1 == substeps;
            const float force =
                static_cast<float>(std::max(0.0, std::sin(kPi * (t * substeps + s) / 300.0))) *
                    40.0f +
                1e4f * fused.chorus.tap();
            const bool first = t == 0 && s == 0;
            float a = 0.0f, b = 0.0f;
            if (first) {
              a = split ? fused.chorus.advanceSubstep(last) : fused.chorus.advance();
              b = split ? passes.chorus.advanceSubstep(last) : passes.chorus.advance();
            } else {
              a = fused.chorus.exciteAndAdvance(force, split, last);
              passes.chorus.excite(force);
              b = split ? passes.chorus.advanceSubstep(last) : passes.chorus.advance();
            }
            ASSERT_TRUE(same(a, b)) << "sample " << t << ": " << a << " vs " << b;
            ASSERT_TRUE(same(fused.chorus.tap(), passes.chorus.tap()))
                << "sample " << t << ": " << fused.chorus.tap() << " vs " << passes.chorus.tap();
          }
        }
        fused.chorus.endStrike();
        passes.chorus.endStrike();
      }
    }
  }
}
