/*
 * Tests ActionResonator, a bank of damped, panned modes that short contact pulses excite. prepare
 * builds the modes from a Design: a frequency band, two decay times and a piecewise dB spectrum.
 * strike puts a Contact into one of 64 slots, with its delay and pulse length in samples. process
 * renders into two spans until the delay, the pulse and the tail have run out. The tests check the
 * mode layout against the design, input checks, sample timing, independence from block size, slot
 * reuse when all slots are busy, mode weighting, and that striking and processing repeat exactly
 * without allocating.
 */
#include "piano/action/ActionResonator.h"
#include "piano/action/PianoAction.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <vector>

using namespace norva::piano;
using Contact = ActionResonator::Contact;
using Design = ActionResonator::Design;

namespace {

// Most sample counts below assume this rate, at which 1 ms is 48 samples.
constexpr double kRate = 48000.0;

// Roughness and position are fixed at 0.5 and 0.3, so each test varies only what it passes. The
// seed is 7 unless given.
Contact contact(float amplitude, double duration, double delay = 0.0, int seed = 7) {
  Contact c;
  c.amplitude = amplitude;
  c.duration = duration;
  c.delay = delay;
  c.roughness = 0.5f;
  c.position = 0.3f;
  c.seed = seed;
  return c;
}

struct Stereo {
  std::vector<float> left, right;
};

// Renders `samples` samples in blocks of `block`, onto buffers filled with `fill`.
Stereo render(ActionResonator& r, std::size_t samples, std::size_t block = 256, float fill = 0.0f) {
  // Both buffers are prefilled with fill, so a test can see whether process left them untouched.
  Stereo out{std::vector<float>(samples, fill), std::vector<float>(samples, fill)};
  for (std::size_t i = 0; i < samples; i += block) {
    // When samples is not a multiple of block, the last block is shorter: 600 samples in blocks of
    // 256 go 256, 256, 88.
    const std::size_t n = std::min(block, samples - i);
    r.process({out.left.data() + i, n}, {out.right.data() + i, n}, 1.0f);
  }
  return out;
}

// Returns a resonator already prepared, using keybedDesign at 48 kHz unless told otherwise.
ActionResonator prepared(const Design& design = action::keybedDesign, double rate = kRate) {
  ActionResonator r;
  r.prepare(rate, design);
  return r;
}

} // namespace

TEST(ActionResonator, SpectrumIsLinearInDbOverLogFrequencyAndHeldAtTheEnds) {
  const Design& d = action::keybedDesign;
  // Between breakpoints the level is linear in dB over log frequency. The geometric mean of two
  // point frequencies therefore lies halfway and gets the arithmetic mean of their levels.
  const struct {
    double hz, db;
  } cases[] = {
      {10.0, -12.0},                    // below the first point: held
      {60.0, -12.0},                    // on a point
      {std::sqrt(60.0 * 90.0), -10.0},  // geometric middle: arithmetic middle in dB
      {115.0, -8.0},                    // flat segment
      {std::sqrt(250.0 * 500.0), -3.5}, // geometric middle
      {1300.0, -9.0},                   // last point
      {20000.0, -9.0},                  // above the last point: held
  };
  for (const auto& c : cases)
    EXPECT_NEAR(ActionResonator::spectrumDb(d, c.hz), c.db, 1e-9) << c.hz;
  // A design with no spectrum points gives a flat 0 dB.
  EXPECT_EQ(ActionResonator::spectrumDb(Design{}, 440.0), 0.0);
}

TEST(ActionResonator, ModesSpanTheBandWithTheirDecaysLevelsAndConstantPowerPan) {
  const Design designs[] = {action::keybedDesign, action::leverDesign, action::frameDesign,
                            action::hammerDesign};
  for (const double rate : {44100.0, 48000.0, 96000.0}) {
    for (const Design& d : designs) {
      SCOPED_TRACE(testing::Message() << "rate " << rate << " seed " << d.seed);
      const ActionResonator r = prepared(d, rate);
      ASSERT_EQ(r.size(), d.modeCount);
      // The tail is 2.2 times the low-band T60, floored to whole samples. For example, a T60 of
      // 0.1 s at 48 kHz would give floor(10560) = 10560.
      EXPECT_EQ(r.tailSamples(), static_cast<int>(std::floor(2.2 * d.lowT60 * rate)));
      for (std::size_t j = 0; j < r.size(); ++j) {
        const double f = r.frequency(j);
        EXPECT_GE(f, d.lowHz * 0.9999);
        EXPECT_LE(f, d.highHz * 1.0001);
        if (j > 0) {
          EXPECT_GT(f, r.frequency(j - 1));
        }
        // Decay time between the band's two T60s, interpolated the same way as the frequency.
        const double pole = std::hypot(r.poleReal(j), r.poleImag(j));
        // A pole of radius r scales a mode's amplitude by r each sample, and 6.9077... is ln 1000,
        // the amplitude drop over 60 dB. So the decay time is T60 = -ln 1000 / (rate * ln r)
        // seconds.
        const double t60 = -6.907755278982137 / (rate * std::log(pole));
        // u runs from 0 at lowHz to 1 at highHz on a log scale. The expected T60 is the geometric
        // blend of the two decay times at u.
        const double u = std::log(f / d.lowHz) / std::log(d.highHz / d.lowHz);
        EXPECT_NEAR(t60, d.lowT60 * std::pow(d.highT60 / d.lowT60, u), 0.02 * t60);
        const double omega = std::atan2(r.poleImag(j), r.poleReal(j));
        // The pole's angle must equal the mode frequency in radians per sample.
        EXPECT_NEAR(omega, 2.0 * std::numbers::pi * f / rate, 1e-5);
        // Level: the envelope within +-2.5 dB of jitter.
        const double db = 20.0 * std::log10(r.level(j));
        EXPECT_NEAR(db, ActionResonator::spectrumDb(d, f), 2.5 + 1e-4);
        // Pan within 0.15..0.85 at constant power, scaled by 1/omega.
        const double gl = r.leftGain(j) * omega, gr = r.rightGain(j) * omega;
        EXPECT_NEAR(gl * gl + gr * gr, 2.0, 1e-4);
        EXPECT_GE(gr * gr / 2.0, 0.15 - 1e-5);
        EXPECT_LE(gr * gr / 2.0, 0.85 + 1e-5);
      }
    }
  }
}

TEST(ActionResonator, ModeCountIsHeldTo2Through32AndFrequenciesBelowNyquist) {
  Design d = action::hammerDesign;
  d.modeCount = 1;
  // A count of 1 is raised to 2, and 40 is cut to 32.
  EXPECT_EQ(prepared(d).size(), 2u);
  d.modeCount = 40;
  EXPECT_EQ(prepared(d).size(), 32u);
  // At 8 kHz the hammer's band (up to 4.2 kHz) is cut at 0.45 * 8000 = 3600 Hz.
  d.modeCount = 28;
  const ActionResonator low = prepared(d, 8000.0);
  EXPECT_FLOAT_EQ(low.frequency(low.size() - 1), 3600.0f);
  for (std::size_t j = 0; j < low.size(); ++j)
    EXPECT_LE(low.frequency(j), 3600.0f);
}

TEST(ActionResonator, InvalidDesignsAreRejected) {
  ActionResonator r;
  Design d = action::leverDesign;
  // A zero or NaN rate, a zero low frequency, a negative decay time, a missing spectrum and
  // breakpoints with falling frequencies must each make prepare throw.
  EXPECT_THROW(r.prepare(0.0, d), std::invalid_argument);
  EXPECT_THROW(r.prepare(std::numeric_limits<double>::quiet_NaN(), d), std::invalid_argument);
  d.lowHz = 0.0;
  EXPECT_THROW(r.prepare(kRate, d), std::invalid_argument);
  d = action::leverDesign;
  d.highT60 = -0.1;
  EXPECT_THROW(r.prepare(kRate, d), std::invalid_argument);
  d = action::leverDesign;
  d.spectrum = nullptr;
  EXPECT_THROW(r.prepare(kRate, d), std::invalid_argument);
  const ActionResonator::Breakpoint backwards[] = {{500.0, 0.0}, {200.0, -3.0}};
  d.spectrum = backwards;
  d.spectrumSize = 2;
  EXPECT_THROW(r.prepare(kRate, d), std::invalid_argument);
}

TEST(ActionResonator, ContactsWithoutAPositiveFiniteAmplitudeAreIgnored) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Zero, negative, NaN and infinite amplitudes leave no slot in use, and the output stays all
  // zero.
  for (const float amplitude : {0.0f, -1.0f, nan, inf}) {
    ActionResonator r = prepared();
    r.strike(contact(amplitude, 0.01));
    EXPECT_EQ(r.activeSlotCount(), 0);
    EXPECT_FALSE(r.isActive());
    const Stereo out = render(r, 512);
    EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float x) { return x == 0; }));
  }
  // A usable amplitude with an unusable roughness or position is ignored as well.
  for (const auto broken : {&Contact::roughness, &Contact::position}) {
    ActionResonator r = prepared();
    Contact c = contact(1.0f, 0.01);
    // A member pointer lets one loop set each field to NaN in turn.
    c.*broken = nan;
    r.strike(c);
    EXPECT_FALSE(r.isActive());
  }
}

TEST(ActionResonator, PulseLengthAndDelayInSamples) {
  // Pulse lengths are floored to whole samples with a minimum of 4, and delays are floored too. So
  // 0.001 s gives 48 samples, and a 0.0101 s delay of 484.8 samples gives 484. A NaN duration also
  // ends at the 4-sample minimum.
  const struct {
    double duration, delay;
    int length, delaySamples;
  } cases[] = {
      {0.0, 0.0, 4, 0},         // no duration: stretched to 4 samples
      {1e-5, 0.0, 4, 0},        // half a sample: stretched
      {0.001, 0.0101, 48, 484}, // floor of 48.0 and 484.8
      {-1.0, -1.0, 4, 0},       // negative times count as 0
      {std::numeric_limits<double>::quiet_NaN(), 0.5, 4, 24000},
  };
  for (const auto& c : cases) {
    ActionResonator r = prepared();
    r.strike(contact(1.0f, c.duration, c.delay));
    ASSERT_EQ(r.activeSlotCount(), 1);
    EXPECT_EQ(r.slot(0).length, c.length);
    EXPECT_EQ(r.slot(0).delay, c.delaySamples);
    // The remaining count is delay plus pulse plus tail, for example 484 + 48 + tailSamples() in
    // the third case.
    EXPECT_EQ(r.remainingSamples(), c.delaySamples + c.length + r.tailSamples());
  }
}

TEST(ActionResonator, PulseStartsAfterItsDelayAndEndsAfterItsLength) {
  // Each of these block sizes splits the 576 samples differently, and the pulse timing must not
  // move with the split.
  for (const std::size_t block : {1u, 7u, 64u, 100u, 256u}) {
    SCOPED_TRACE(block);
    ActionResonator r = prepared();
    r.strike(contact(1.0f, 0.002, 0.01)); // 96 samples after 480
    const Stereo out = render(r, 480 + 96, block);
    // The first 480 samples, the 10 ms delay, stay exactly zero, and sound starts on sample 480 in
    // both channels.
    for (std::size_t i = 0; i < 480; ++i)
      ASSERT_EQ(out.left[i], 0.0f) << i;
    EXPECT_NE(out.left[480], 0.0f);
    EXPECT_NE(out.right[480], 0.0f);
    // The pulse's last sample and its return to zero take one more sample.
    EXPECT_EQ(r.activeSlotCount(), 1);
    // After 480 + 96 samples the slot is still busy, and one further sample frees it.
    render(r, 1);
    EXPECT_EQ(r.activeSlotCount(), 0);
  }
}

TEST(ActionResonator, OutputDoesNotDependOnTheBlockSize) {
  // Two overlapping contacts are rendered: the second is delayed 0.013 s and has a high roughness
  // and three resonances. Every block size must reproduce the samples made in blocks of 256.
  const auto run = [](std::size_t block) {
    ActionResonator r = prepared(action::leverDesign);
    Contact a = contact(1.0f, 0.004, 0.0, 3);
    Contact b = contact(0.5f, 0.05, 0.013, 4);
    b.roughness = 12.0f;
    b.resonances = {400.0f, 1120.0f, 2160.0f};
    r.strike(a);
    r.strike(b);
    return render(r, 6000, block);
  };
  const Stereo reference = run(256);
  for (const std::size_t block : {1u, 63u, 65u, 1000u}) {
    const Stereo out = run(block);
    EXPECT_EQ(out.left, reference.left) << block;
    EXPECT_EQ(out.right, reference.right) << block;
  }
}

TEST(ActionResonator, FallsSilentAfterDelayLengthAndTail) {
  ActionResonator r = prepared(action::hammerDesign);
  r.strike(contact(1.0f, 0.003, 0.002));
  const int total = r.remainingSamples();
  // At 48 kHz a 0.002 s delay is 96 samples and a 0.003 s pulse is 144 samples.
  ASSERT_EQ(total, 96 + 144 + r.tailSamples());
  // Stopping one sample short leaves the resonator active. The final sample still carries sound,
  // and only after it does the resonator go idle.
  render(r, static_cast<std::size_t>(total - 1), 128);
  EXPECT_TRUE(r.isActive());
  const Stereo last = render(r, 1);
  EXPECT_NE(last.left[0], 0.0f);
  EXPECT_FALSE(r.isActive());
  // Idle: the buffers are left exactly as they were.
  const Stereo after = render(r, 1000, 256, 0.25f);
  EXPECT_TRUE(
      std::all_of(after.left.begin(), after.left.end(), [](float x) { return x == 0.25f; }));
  EXPECT_TRUE(
      std::all_of(after.right.begin(), after.right.end(), [](float x) { return x == 0.25f; }));
  // A new contact wakes it again.
  r.strike(contact(1.0f, 0.003));
  EXPECT_TRUE(r.isActive());
  // reset clears the slots at once, without waiting for the tail.
  r.reset();
  EXPECT_FALSE(r.isActive());
  EXPECT_EQ(r.activeSlotCount(), 0);
}

TEST(ActionResonator, ProcessesOverTheShorterSpanWithGain) {
  const auto run = [](std::size_t rightSize, float gain) {
    ActionResonator r = prepared();
    r.strike(contact(1.0f, 0.002));
    // With a right span of 120, only the first 120 left samples are rendered and the rest stay
    // zero.
    std::vector<float> left(200, 0.0f), right(rightSize, 0.0f);
    r.process(left, right, gain);
    return left;
  };
  const std::vector<float> full = run(200, 1.0f), doubled = run(200, 2.0f), cut = run(120, 1.0f);
  for (std::size_t i = 0; i < 200; ++i) {
    // Doubling the gain must double each sample exactly.
    EXPECT_EQ(doubled[i], 2.0f * full[i]);
    EXPECT_EQ(cut[i], i < 120 ? full[i] : 0.0f);
  }
}

TEST(ActionResonator, The65thContactReplacesTheFurthestProgressedSoundingOne) {
  ActionResonator r = prepared();
  // Even slots wait a second; odd slots sound at once. Slot 1 is struck first among the
  // sounding ones, so it has progressed furthest.
  for (int i = 0; i < 64; ++i) {
    // Each pass renders 2 samples. Slot 1 is struck on pass 1 and then gains 63 * 2 = 126 samples
    // of progress, and slot 3 gains 61 * 2 = 122.
    r.strike(contact(1.0f, 0.5, i % 2 == 0 ? 1.0 : 0.0, i + 1));
    render(r, 2);
  }
  ASSERT_EQ(r.activeSlotCount(), 64);
  EXPECT_EQ(r.slot(1).progress, 126);
  // With all 64 slots in use, the new contact replaces slot 1, the sounding slot that has
  // progressed furthest. Its length becomes 0.01 s = 480 samples, and slot 3 is left alone.
  r.strike(contact(1.0f, 0.01, 0.0, 99));
  EXPECT_EQ(r.activeSlotCount(), 64);
  EXPECT_EQ(r.slot(1).progress, 0);
  EXPECT_EQ(r.slot(1).length, 480);
  EXPECT_EQ(r.slot(3).progress, 122);

  // None sounding yet: the first slot is taken.
  ActionResonator waiting = prepared();
  // Here every slot waits a full second (48000 samples), so no slot is sounding yet. The new
  // contact takes slot 0, and slot 1 keeps its delay.
  for (int i = 0; i < 64; ++i)
    waiting.strike(contact(1.0f, 0.5, 1.0, i + 1));
  waiting.strike(contact(1.0f, 0.01, 0.0, 99));
  EXPECT_EQ(waiting.slot(0).length, 480);
  EXPECT_EQ(waiting.slot(0).delay, 0);
  EXPECT_EQ(waiting.slot(1).delay, 48000);
}

TEST(ActionResonator, ResonancesEmphasiseTheModesNearThem) {
  ActionResonator r = prepared(action::leverDesign);
  const std::size_t m = 10;
  const float fm = r.frequency(m);
  // Each call resets the resonator, strikes one contact with the given resonances and returns slot
  // 0's weight for each mode.
  const auto weights = [&](std::array<float, 3> resonances) {
    r.reset();
    Contact c = contact(1.0f, 0.01);
    c.resonances = resonances;
    r.strike(c);
    return r.slot(0).weights;
  };
  const auto plain = weights({});
  const auto first = weights({fm, 0.0f, 0.0f});
  const auto second = weights({50.0f, fm, 0.0f});
  const auto third = weights({50.0f, 60.0f, fm});
  const auto onlyLater = weights({0.0f, fm, fm}); // no first resonance: no emphasis
  for (std::size_t j = 0; j < r.size(); ++j) {
    ASSERT_NE(plain[j], 0.0f);
    // The emphasis is a Gaussian in octaves around mode 10's frequency with a width of 0.17
    // octave, so a mode 0.17 octave away keeps exp(-0.5) ≈ 0.61 of its plain weight. The second
    // and third resonances scale the peak by 0.6 and 0.35, and a zero first resonance turns all
    // emphasis off.
    const double octaves = std::log2(static_cast<double>(r.frequency(j)) / fm) / 0.17;
    const double peak = std::exp(-0.5 * octaves * octaves);
    EXPECT_NEAR(first[j] / plain[j], peak, 1e-5) << j;
    EXPECT_NEAR(second[j] / plain[j], 0.6 * peak, 1e-5) << j;
    EXPECT_NEAR(third[j] / plain[j], 0.35 * peak, 1e-5) << j;
    EXPECT_EQ(onlyLater[j], plain[j]);
  }
  // Weights past the prepared mode count stay zero.
  for (std::size_t j = r.size(); j < ActionResonator::kMaxModes; ++j)
    EXPECT_EQ(plain[j], 0.0f);
}

TEST(ActionResonator, ModeWeightsFollowTheStrikePositionAndStayAwayFromZero) {
  ActionResonator r = prepared(action::frameDesign);
  // Both ends of the strike position and a point between them are tried, and no mode's weight may
  // come near zero for any of them.
  for (const float position : {0.0f, 0.37f, 1.0f}) {
    Contact c = contact(1.0f, 0.01);
    c.position = position;
    r.reset();
    r.strike(c);
    for (std::size_t j = 0; j < r.size(); ++j) {
      // |shape| in 0.45..1, gain jitter 0.7..1: |weight| / level in 0.315..1.
      const float w = std::abs(r.slot(0).weights[j]) / r.level(j);
      EXPECT_GE(w, 0.315f - 1e-6f);
      EXPECT_LE(w, 1.0f + 1e-6f);
    }
  }
}

TEST(ActionResonator, SameContactsGiveBitIdenticalOutputWithoutAllocating) {
  // Two identically prepared resonators get the same 16 contacts, with amplitude, duration, delay,
  // roughness and seed rising on each pass.
  ActionResonator a = prepared(action::frameDesign), b = prepared(action::frameDesign);
  std::vector<float> la(4096), ra(4096), lb(4096), rb(4096);
  int violations = 0;
  for (ActionResonator* r : {&a, &b}) {
    auto& l = r == &a ? la : lb;
    auto& rr = r == &a ? ra : rb;
    // The guard spans every strike and process call, and the test expects it to report no
    // violations.
    norva::testing::AllocationGuard guard;
    for (int i = 0; i < 16; ++i) {
      Contact c = contact(0.1f * static_cast<float>(i + 1), 0.001 * i, 0.003 * i, 1000 + i);
      c.roughness = static_cast<float>(i);
      r->strike(c);
      // Each pass fills its own 256-sample stretch of the 4096-sample buffers at gain 0.5.
      r->process({l.data() + 256 * i, 256}, {rr.data() + 256 * i, 256}, 0.5f);
    }
    violations += guard.violations();
  }
  EXPECT_EQ(violations, 0);
  EXPECT_EQ(la, lb);
  EXPECT_EQ(ra, rb);
  EXPECT_NE(la, ra); // the modes are panned differently
}
