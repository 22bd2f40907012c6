/*
 * Exercises the hammer on its own and a full PianoKey: flight without contact, rebound off a fixed
 * string, the soft pedal per model, clamping of the excitation scale, bit-exact repeatability,
 * restrikes, silence and release, partial frequencies and the fundamental's decay. Key wraps the
 * prepare, setNote, then strike and render order that every test here uses, rendering in fixed
 * blocks. peakFrequency measures a spectral line in rendered output. PlainLongitudinal is a
 * one-key scalar reference that the batched PianoKey::addLongitudinal must match bit for bit.
 */
#include "piano/strings/PianoKey.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <span>
#include <vector>

using namespace norva::piano;

namespace {

// peakFrequency and PlainLongitudinal both assume this rate, so any key whose output they examine
// must be prepared at kRate.
constexpr double kRate = 48000.0;
constexpr double kPi = std::numbers::pi;

NoteParameters note(int key, ModelKind kind = ModelKind::smallGrand) {
  return computeNote(scaleDesign(kind), key, 440.0);
}

// Only the speed and excitation scale are set; voicing, una corda and upright keep the Strike
// defaults.
Strike stroke(double speed, double scale = 1.0) {
  Strike s;
  s.hammerSpeed = speed;
  s.excitationScale = scale;
  return s;
}

struct Key {
  PianoKey key;
  explicit Key(const NoteParameters& p, double rate = kRate) {
    key.prepare(rate);
    key.setNote(p);
  }
  std::vector<float> render(std::size_t samples, std::size_t block = 256) {
    std::vector<float> out(samples, 0.0f);
    // The last block is shorter where samples is not a multiple of block: 20000 samples at 256
    // give 78 full blocks and a final 32.
    for (std::size_t i = 0; i < samples; i += block)
      key.render({out.data() + i, std::min(block, samples - i)});
    return out;
  }
};

// Frequency of the strongest spectral line within +-width Hz of `around`: Goertzel scan with
// a Hann window, refined by golden-section search on the magnitude.
double peakFrequency(const std::vector<float>& x, double around, double width) {
  // A Hann-windowed DFT evaluated at any frequency, not only bin centres, with time in seconds
  // taken as i / kRate.
  const auto magnitude = [&](double f) {
    std::complex<double> sum = 0.0;
    const double n = static_cast<double>(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / n);
      sum += w * x[i] * std::polar(1.0, -2 * kPi * f * static_cast<double>(i) / kRate);
    }
    return std::abs(sum);
  };
  double best = around, bestMagnitude = 0.0;
  // A quarter of the bin spacing: 96000 samples at 48 kHz give 0.5 Hz bins, so the scan steps
  // 0.125 Hz across around ± width.
  const double step = kRate / static_cast<double>(x.size()) / 4.0;
  for (double f = around - width; f <= around + width; f += step) {
    const double m = magnitude(f);
    if (m > bestMagnitude) {
      bestMagnitude = m;
      best = f;
    }
  }
  // The coarse best lies within one step of the true peak, so the bracket spans 2·step. Forty
  // golden-section steps shrink it by 0.618^40, about 4e-9, and each step keeps the side with the
  // larger magnitude.
  double lo = best - step, hi = best + step;
  for (int i = 0; i < 40; ++i) {
    const double a = hi - (hi - lo) * 0.618, b = lo + (hi - lo) * 0.618;
    (magnitude(a) > magnitude(b) ? hi : lo) = (magnitude(a) > magnitude(b) ? b : a);
  }
  return 0.5 * (lo + hi);
}

} // namespace

// With zero speed the hammer never reaches the string. It must go inactive after 50 ms within two
// samples; the 10000-sample bound stops the loop if it never does.
TEST(Hammer, NeverReachingTheStringsEndsAfter50ms) {
  Hammer hammer;
  hammer.strike(note(60).hammer, 0.0, 0.0);
  int samples = 0;
  while (hammer.isActive() && samples < 10000) {
    EXPECT_EQ(hammer.step(0.0, 1.0 / kRate), 0.0);
    ++samples;
  }
  EXPECT_NEAR(samples / kRate, 0.05, 2.0 / kRate);
}

// A string held at zero displacement takes the whole blow. The force must never pull (negative),
// must peak above 10, and the contact must last between 0.2 and 10 ms before the hammer is thrown
// back.
TEST(Hammer, ReboundsWithANonNegativeForce) {
  Hammer hammer;
  hammer.strike(note(60).hammer, 3.0, 0.0);
  double peak = 0.0;
  while (hammer.isActive()) {
    const double force = hammer.step(0.0, 1.0 / kRate); // a rigid string
    ASSERT_GE(force, 0.0);
    peak = std::max(peak, force);
  }
  EXPECT_GT(peak, 10.0);
  EXPECT_LT(hammer.getVelocity(), 0.0); // thrown back
  EXPECT_GT(hammer.getLastContactSeconds(), 0.0002);
  EXPECT_LT(hammer.getLastContactSeconds(), 0.01);
}

TEST(PianoKey, SoftPedal) {
  struct Case {
    ModelKind model;
    int key;
    bool upright;
    int struck;
    double stiffnessFactor;
    double speedFactor;
  };
  const Case cases[] = {
      {ModelKind::smallGrand, 60, false, 2, 0.6, 1.0},   // three strings: one fewer, softer felt
      {ModelKind::concertGrand, 24, false, 1, 0.6, 1.0}, // a single string is still struck
      {ModelKind::upright, 60, true, 3, 1.0, 0.7},       // the hammers start closer
  };
  // As the cases assert, grands soften the felt stiffness to 0.6 and keep the speed, while the
  // upright keeps the stiffness and cuts the speed to 0.7. The number of struck strings drops by
  // one except on a single-string key.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Key k(note(c.key, c.model));
    Strike s = stroke(2.0);
    s.unaCorda = true;
    s.upright = c.upright;
    k.key.strike(s);
    EXPECT_EQ(k.key.getChorus().struckStrings(), c.struck);
    EXPECT_DOUBLE_EQ(k.key.getHammer().getStiffness(),
                     note(c.key, c.model).hammer.stiffness * c.stiffnessFactor);
    EXPECT_DOUBLE_EQ(k.key.getHammer().getVelocity(), 2.0 * c.speedFactor);
  }
}

TEST(PianoKey, ExcitationScaleIsClamped) {
  const auto renderWith = [](double scale) {
    Key k(note(60));
    k.key.strike(stroke(2.0, scale));
    return k.render(4096);
  };
  // The scale is held within [0.05, 4]: 10 renders like 4 and 0.01 like 0.05. The third check
  // shows that the scale does change the sound inside that range.
  EXPECT_EQ(renderWith(10.0), renderWith(4.0));
  EXPECT_EQ(renderWith(0.01), renderWith(0.05));
  EXPECT_NE(renderWith(1.0), renderWith(4.0));
}

TEST(PianoKey, SameStrokeGivesBitIdenticalOutput) {
  Key a(note(45)), b(note(45));
  a.key.strike(stroke(2.5));
  b.key.strike(stroke(2.5));
  const auto x = a.render(20000), y = b.render(20000);
  // memcmp compares raw bits, so even a difference in signed zeros counts as a mismatch.
  EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
}

TEST(PianoKey, RestrikeAddsToTheRingingStrings) {
  Key once(note(52)), twice(note(52));
  once.key.strike(stroke(1.0));
  twice.key.strike(stroke(1.0));
  // Both keys ring 0.1 s before the second stroke. The restrike must leave the energy untouched at
  // once and only add to it once rendering resumes.
  once.render(4800);
  twice.render(4800);
  const float ringing = twice.key.energy();
  twice.key.strike(stroke(1.0));
  EXPECT_EQ(twice.key.energy(), ringing); // a stroke does not reset the strings
  once.render(9600);
  twice.render(9600);
  EXPECT_GT(twice.key.energy(), once.key.energy());
}

TEST(PianoKey, SilentKeyHasNoEnergyAndStaysSilent) {
  Key k(note(60));
  EXPECT_EQ(k.key.energy(), 0.0f);
  k.key.releaseIfSilent();
  EXPECT_FALSE(k.key.isSounding());
  // An unstruck key must render exact zeros, not merely tiny values.
  EXPECT_EQ(k.render(512), std::vector<float>(512, 0.0f));
}

TEST(PianoKey, DampedKeyFallsSilentAndIsReleased) {
  Key k(note(60));
  k.key.strike(stroke(2.0));
  k.render(4800);
  k.key.setDamperEngagement(1.0);
  // At most 400 blocks of 256, about 2.1 s at 48 kHz, for the damper to silence the key, with a
  // release check after each block.
  for (int block = 0; block < 400 && k.key.isSounding(); ++block) {
    k.render(256);
    k.key.releaseIfSilent();
  }
  EXPECT_FALSE(k.key.isSounding());
  EXPECT_EQ(k.key.energy(), 0.0f);
}

TEST(PianoKey, LongitudinalResonanceAboveItsLimitStillAddsTheSquaredMotion) {
  const NoteParameters p = note(100);
  // At key 100 the longitudinal frequency lies above 0.4 · kRate (19.2 kHz), where the resonators
  // are left out. Only the squared-motion term remains, and it must still change the output.
  ASSERT_GT(p.longitudinalFrequency, 0.4 * kRate);
  Key plain(p), coupled(p);
  coupled.key.setLongitudinalCoupling(2000.0);
  plain.key.strike(stroke(4.0));
  coupled.key.strike(stroke(4.0));
  const auto x = plain.render(2048), y = coupled.render(2048);
  double difference = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i)
    difference = std::max(difference, static_cast<double>(std::abs(x[i] - y[i])));
  EXPECT_GT(difference, 0.0);
}

// The partials sound where the inharmonic series puts them, within a cent.
TEST(PianoKey, PartialsFollowTheInharmonicSeries) {
  for (const int key : {33, 48, 60, 72}) {
    SCOPED_TRACE(key);
    const NoteParameters p = note(key);
    Key k(p);
    Strike s = stroke(1.0);
    s.voicing.unison = 0.0;
    k.key.strike(s);
    // The first 50 ms are skipped so the hammer contact does not smear the measured lines.
    k.render(2400);                    // skip the strike
    const auto tail = k.render(96000); // two seconds of ringing
    for (int n = 1; n <= 4; ++n) {
      // The stiff-string series, in which partial n sits at n·f·sqrt((1+B n²)/(1+B)). With B = 0
      // this is n·f exactly, and B raises the upper partials. The search spans ±2% of fn, and the
      // tolerance is one cent.
      const double fn =
          n * p.frequency * std::sqrt((1 + p.inharmonicity * n * n) / (1 + p.inharmonicity));
      const double measured = peakFrequency(tail, fn, 0.02 * fn);
      EXPECT_NEAR(1200.0 * std::log2(measured / fn), 0.0, 1.0) << "partial " << n;
    }
  }
}

// A single string with the default bridge coupling decays at the free string's rate plus
// the coupling's: sigma_1 + 0.2 + 2.2e-4 * f. (The companion mode, which decays at the free
// rate and beats with the string, is switched off to measure the string alone.)
TEST(PianoKey, FundamentalDecaysAtTheDesignedRate) {
  NoteParameters p = note(26);
  p.companionLevel = 0.0;
  ASSERT_EQ(p.stringCount, 1);
  Key k(p);
  k.key.strike(stroke(1.0));
  k.render(4800);
  const auto a = k.render(48000);
  const auto b = k.render(48000);
  const auto level = [&](const std::vector<float>& x) {
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i)
      sum += static_cast<double>(x[i]) *
             std::polar(1.0, -2 * kPi * p.frequency * static_cast<double>(i) / kRate);
    return std::abs(sum);
  };
  // Each level is the one-second DFT magnitude at the fundamental, so the log of the ratio between
  // consecutive seconds is the amplitude decay rate per second. The test allows 5% of the expected
  // rate.
  const double rate = std::log(level(a) / level(b)); // over one second
  const double expected = p.fundamentalDecay + defaultBridgeCoupling(p.frequency);
  EXPECT_NEAR(rate, expected, 0.05 * expected);
}

namespace {

// The longitudinal vibration written out plainly for one key alone, from the key's design:
// the squared, smoothed string motion less its slow mean drives resonances at f_L and 2 f_L.
class PlainLongitudinal {
public:
  PlainLongitudinal(const NoteParameters& p, double coupling) {
    const double T = 1.0 / kRate;
    // gain = coupling · axialStiffness / (2 · strings · tension²), with the string count taken as
    // at least one.
    gain = static_cast<float>(coupling * p.axialStiffness /
                              (2.0 * std::max(p.stringCount, 1) * p.tension * p.tension));
    inputSmoothing = static_cast<float>(1.0 - std::exp(-2.0 * kPi * 7000.0 * T));
    // The mean follows at max(4·f, 150) Hz: 150 Hz for 27.5 Hz, and about 1046 Hz for 261.6 Hz.
    meanSmoothing =
        static_cast<float>(1.0 - std::exp(-2.0 * kPi * std::max(4.0 * p.frequency, 150.0) * T));
    for (const int harmonic : {1, 2}) {
      const double f = harmonic * p.longitudinalFrequency;
      Resonator& r = resonators[static_cast<std::size_t>(harmonic - 1)];
      // A skipped resonator keeps its zero pole and gain, so its state stays zero and it adds
      // nothing to the sum.
      if (f > 0.4 * kRate)
        continue;
      // The bandwidth is f/40. For 5 kHz at 48 kHz the radius is exp(-π·125/48000) ≈ 0.9919 and
      // the input gain is 8·(1 − radius) ≈ 0.065.
      const double radius = std::exp(-(kPi * f / 40.0) * T);
      r = {static_cast<float>(radius * std::cos(2.0 * kPi * f * T)),
           static_cast<float>(radius * std::sin(2.0 * kPi * f * T)),
           static_cast<float>(8.0 * (1.0 - radius))};
    }
  }
  void add(std::span<float> block) {
    float peak = 0.0f;
    for (const float x : block)
      peak = std::max(peak, std::abs(x));
    auto& [r1, r2] = resonators;
    // A quiet block with settled resonators only updates the input to the block's last sample,
    // leaving the mean and the resonator states as they were. The bit comparison below expects
    // addLongitudinal to skip exactly the same blocks.
    if (gain * peak < 0.001f && std::abs(r1.re) + std::abs(r2.re) <= 1e-7f) {
      input = block.back();
      return;
    }
    for (float& x : block) {
      input = input + inputSmoothing * (x - input);
      const float squared = gain * input * input;
      mean = mean + meanSmoothing * (squared - mean);
      const float d = squared - mean;
      float sum = d;
      for (Resonator& r : resonators) {
        // Each resonator steps its complex state by the pole, feeds d into the real part and
        // contributes its imaginary part. The output adds d itself plus both resonators.
        const float re = r.poleRe * r.re - r.poleIm * r.im + r.gain * d;
        r.im = r.poleIm * r.re + r.poleRe * r.im;
        r.re = re;
        sum += r.im;
      }
      x += sum;
    }
  }

private:
  struct Resonator {
    float poleRe = 0.0f, poleIm = 0.0f, gain = 0.0f, re = 0.0f, im = 0.0f;
  };
  float gain = 0.0f, inputSmoothing = 0.0f, meanSmoothing = 0.0f, input = 0.0f, mean = 0.0f;
  std::array<Resonator, 2> resonators{};
};

} // namespace

// Keys side by side take their longitudinal vibration exactly as the plain recursion of each
// key alone gives it, sample for sample, for one to nine keys, loud and soft, over blocks of
// any length (whole groups of four samples or not).
TEST(PianoKey, LongitudinalSideBySideIsThePlainRecursion) {
  constexpr double kCoupling = 0.0025;
  struct Case {
    std::vector<int> notes;
    double speed;
    std::size_t block;
  };
  // Block lengths 255 and 7 are not multiples of four, and 64 and 256 are. The 0.3 m/s case stays
  // soft.
  const std::vector<Case> cases{{{60}, 4.0, 256},
                                {{21, 45, 72}, 5.0, 255},
                                {{30, 40, 50, 60, 70}, 3.0, 64},
                                {{24, 36, 48, 52, 60, 64, 67, 76, 88}, 6.0, 7},
                                {{33, 57}, 0.3, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.notes.size() << " keys, block " << c.block);
    std::vector<std::unique_ptr<PianoKey>> keys;
    std::vector<PlainLongitudinal> plain;
    for (const int n : c.notes) {
      keys.push_back(std::make_unique<PianoKey>());
      keys.back()->prepare(kRate);
      keys.back()->setNote(note(n));
      keys.back()->setLongitudinalCoupling(kCoupling);
      keys.back()->strike(stroke(c.speed));
      plain.emplace_back(note(n), kCoupling);
    }
    std::vector<std::vector<float>> blocks(keys.size(), std::vector<float>(c.block));
    // Rendering runs while step·block < 9600, so 7-sample blocks run 1372 times, 9604 samples.
    for (std::size_t step = 0; step * c.block < 9600; ++step) {
      std::vector<PianoKey*> pointers;
      std::vector<std::span<float>> spans;
      std::vector<std::vector<float>> expected;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        // Cleared first, as Key::render's buffers are, so both paths start from the strings'
        // output alone.
        std::fill(blocks[i].begin(), blocks[i].end(), 0.0f);
        keys[i]->renderStrings(blocks[i]);
        // The reference gets a copy of the same string output that addLongitudinal then receives
        // in place.
        expected.push_back(blocks[i]);
        plain[i].add(expected.back());
        pointers.push_back(keys[i].get());
        spans.emplace_back(blocks[i]);
      }
      PianoKey::addLongitudinal(pointers, spans);
      for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t t = 0; t < c.block; ++t)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(blocks[i][t]),
                    std::bit_cast<std::uint32_t>(expected[i][t]))
              << "key " << c.notes[i] << " block " << step << " sample " << t;
    }
  }
}
