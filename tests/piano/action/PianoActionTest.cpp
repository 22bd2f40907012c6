/*
 * Tests the piano action, which turns key and pedal calls into contacts on four resonators
 * (keybed, lever, frame and hammer) and renders their noise into stereo blocks through process.
 * The helpers build an action already prepared at a sample rate, render audio in fixed blocks, and
 * replay a seeded script of calls whose blocks are cut so that none crosses a call time. The tests
 * check that the per-key records stay within their spreads and that tabled contacts match computed
 * ones. They also cover strike timing, how many contacts each call schedules, that invalid calls
 * do nothing and draw no random numbers, and exact scaling by level. The last group covers how the
 * random state carries on, bit-identical sound for any block cut, and that long random storms stay
 * finite, free of subnormals and allocations, and fall silent.
 */
#include "piano/action/PianoAction.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace norva::piano;

namespace {

// Default sample rate; the record, tabling and storm tests also use 44.1 and 96 kHz.
constexpr double kRate = 48000.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Key calls on an action that was never prepared do nothing, so every test that expects sound
// starts from here.
std::unique_ptr<PianoAction> prepared(double rate = kRate) {
  auto action = std::make_unique<PianoAction>();
  action->prepare(rate);
  return action;
}

struct Stereo {
  std::vector<float> left, right;
  // Exact comparison, so any tail value at all, even a subnormal, counts as sound; a negative zero
  // still compares equal to zero.
  bool silent() const {
    const auto zero = [](float x) { return x == 0.0f; };
    return std::all_of(left.begin(), left.end(), zero) &&
           std::all_of(right.begin(), right.end(), zero);
  }
};

// Splits the output into blocks of `block` samples, with a shorter last block: 4800 samples at 256
// give 18 full blocks and a final 192.
Stereo render(PianoAction& action, std::size_t samples, std::size_t block = 256) {
  Stereo out{std::vector<float>(samples, 0.0f), std::vector<float>(samples, 0.0f)};
  for (std::size_t i = 0; i < samples; i += block) {
    const std::size_t n = std::min(block, samples - i);
    action.process({out.left.data() + i, n}, {out.right.data() + i, n});
  }
  return out;
}

// Contacts scheduled on each resonator: keybed, lever, frame, hammer.
std::array<int, 4> slotCounts(const PianoAction& a) {
  // The order matches the expected arrays in EachCallSchedulesItsContactsOnTheirResonators.
  return {a.keybed().activeSlotCount(), a.lever().activeSlotCount(), a.frame().activeSlotCount(),
          a.hammer().activeSlotCount()};
}

// A scripted performance: calls at given sample times, rendered in blocks that never cross
// a call. The events come from a seeded generator, so the script is the same on every run.
struct Event {
  std::size_t time;
  // The kind is drawn as random() % 4, so all four calls appear.
  int kind; // 0 keyDown, 1 keyUp, 2 pedalDown, 3 pedalUp
  std::size_t key;
  float value, level;
  bool damper;
};

std::vector<Event> storm(unsigned seed, std::size_t samples) {
  std::mt19937 random(seed);
  const auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random);
  };
  // Mostly playable levels (-60 .. +20 dB), now and then nothing or garbage.
  const auto level = [&]() -> float {
    // Picks 0 to 3 (4 in 20) return an invalid level; the other 16 give 10^u for u in -3..1, that
    // is 0.001 to 10.
    const int pick = static_cast<int>(random() % 20);
    if (pick == 0)
      return 0.0f;
    if (pick == 1)
      return -1.0f;
    if (pick == 2)
      return kNaN;
    if (pick == 3)
      return kInf;
    return static_cast<float>(std::pow(10.0, uniform(-3.0, 1.0)));
  };
  std::vector<Event> events;
  std::size_t t = 0;
  while (true) {
    // The gap can truncate to 0, so several events can share one time; at 48 kHz a gap is at most
    // 50 ms.
    t += static_cast<std::size_t>(uniform(0.0, 2400.0));
    if (t >= samples)
      break;
    // A braced list runs its initialisers left to right, so the draws for kind, key, level and
    // damper always come in the same order; keys 88 to 91 are out of range.
    Event e{t, static_cast<int>(random() % 4), random() % 92, 0.0f, level(), random() % 2 == 0};
    // keyDown speeds reach below the 0.2 m/s floor and up to 12; the other calls get values of
    // -0.5 to 1.5, beyond the 0..1 release range.
    e.value = e.kind == 0 ? static_cast<float>(uniform(-1.0, 12.0))
                          : static_cast<float>(uniform(-0.5, 1.5));
    events.push_back(e);
  }
  return events;
}

void apply(PianoAction& a, const Event& e) {
  switch (e.kind) {
  case 0:
    a.keyDown(e.key, e.value, e.level);
    break;
  case 1:
    a.keyUp(e.key, e.value, e.level, e.damper);
    break;
  case 2:
    // The order of the arguments differs here: pedalDown takes the level first and the velocity
    // second.
    a.pedalDown(e.level, e.value);
    break;
  default:
    a.pedalUp(e.level);
    break;
  }
}

// Plays the events into `out` with the largest blocks `blockOf(i)` allows (allocates nothing).
template <typename BlockOf>
void perform(PianoAction& a, const std::vector<Event>& events, Stereo& out, BlockOf&& blockOf) {
  // Uses the shorter channel, so neither span overruns.
  const std::size_t samples = std::min(out.left.size(), out.right.size());
  std::size_t next = 0, i = 0;
  for (std::size_t count = 0; i < samples; ++count) {
    // Every call due at or before sample i runs before that sample is rendered, and calls with the
    // same time run in script order.
    while (next < events.size() && events[next].time <= i)
      apply(a, events[next++]);
    // `count` is the block index, passed in so that a callback can vary the size; it must return
    // at least 1 or i never advances.
    std::size_t n = std::min<std::size_t>(blockOf(count), samples - i);
    if (next < events.size())
      n = std::min(n, events[next].time - i);
    a.process({out.left.data() + i, n}, {out.right.data() + i, n});
    i += n;
  }
}

template <typename BlockOf>
Stereo perform(PianoAction& a, const std::vector<Event>& events, std::size_t samples,
               BlockOf&& blockOf) {
  // Zero-filled output of the requested length; calls timed at or past `samples` are never
  // applied.
  Stereo out{std::vector<float>(samples, 0.0f), std::vector<float>(samples, 0.0f)};
  perform(a, events, out, blockOf);
  return out;
}

} // namespace

TEST(PianoAction, KeyRecordsStayWithinTheirSpreadsAndAreTheSameForEveryAction) {
  const auto a = prepared(), b = prepared(44100.0);
  for (std::size_t k = 0; k < kKeys; ++k) {
    SCOPED_TRACE(k);
    const PianoAction::KeyRecord& r = a->key(k);
    // Position runs linearly from 0 at key 0 to 1 at key 87.
    const double x = static_cast<double>(k) / 87.0;
    EXPECT_FLOAT_EQ(r.position, static_cast<float>(x));
    const struct {
      double value, nominal, spread;
    } fields[] = {
        {r.contactLevel, 0.0115 - 0.0065 * x, 0.06},
        {r.speedRatio, 0.42 + 0.2 * x, 0.08},
        {r.earlyDistance, 0.002, 0.25},
        {r.lateDistance, 0.0012, 0.25},
        {r.dipDistance, 0.014, 0.2},
        {r.durationScale, 1.0, 0.2},
        {r.knockScale, 1.0, 0.45},
        {r.leverResonances[0], 330.0 + 90.0 * x, 0.12},
        {r.hammerResonances[0], 290.0 + 300.0 * x, 0.1},
    };
    for (const auto& f : fields) {
      // Bounds are nominal times (1 ± spread), with a small relative slack for rounding. At key 87
      // the contact level is nominal 0.0115 − 0.0065 = 0.005, so it must lie in 0.0047..0.0053.
      EXPECT_GE(f.value, f.nominal * (1.0 - f.spread) * 0.99999);
      EXPECT_LE(f.value, f.nominal * (1.0 + f.spread) * 1.00001);
    }
    // The upper lever and hammer resonances are fixed multiples of the first one, so only the
    // first carries per-key variation.
    EXPECT_NEAR(r.leverResonances[1] / r.leverResonances[0], 2.8, 1e-5);
    EXPECT_NEAR(r.leverResonances[2] / r.leverResonances[0], 5.4, 1e-5);
    EXPECT_NEAR(r.hammerResonances[1] / r.hammerResonances[0], 3.2, 1e-5);
    EXPECT_NEAR(r.hammerResonances[2] / r.hammerResonances[0], 6.3, 1e-5);
    // The records do not depend on the sample rate.
    EXPECT_EQ(std::memcmp(&r, &b->key(k), sizeof r), 0);
  }
  // Neighbouring keys differ (each key has its own variation).
  EXPECT_NE(a->key(40).knockScale, a->key(41).knockScale);
}

// A key's contacts use the imprints tabled at prepare; each must weigh its modes exactly as a
// contact that computes its imprint at the strike (the seed is read back from the slot).
TEST(PianoAction, TabledKeyContactsWeighTheirModesAsComputedOnes) {
  // The inverse of the slot's odd seed multiplier modulo 2^32 (Newton's iteration).
  std::uint32_t inverse = 0x9E3779B1u;
  // An odd number squared is 1 mod 8, so the start is correct in 3 low bits. Each Newton step
  // doubles this, giving 6, 12, 24, 48 and 96 bits, well past the 32 needed.
  for (int i = 0; i < 5; ++i)
    inverse *= 2u - 0x9E3779B1u * inverse;
  for (const double rate : {44100.0, 96000.0}) {
    const auto a = prepared(rate);
    const struct {
      // A pointer to the accessor, so one loop can cover all four banks.
      const ActionResonator& (PianoAction::*bank)() const noexcept;
      const ActionResonator::Design& design;
      bool lever, hammer; // which of the key's resonances it emphasises
    } banks[] = {{&PianoAction::keybed, action::keybedDesign, false, false},
                 {&PianoAction::lever, action::leverDesign, true, false},
                 {&PianoAction::frame, action::frameDesign, false, false},
                 {&PianoAction::hammer, action::hammerDesign, false, true}};
    ActionResonator computing;
    for (std::size_t k = 0; k < kKeys; k += 3) {
      SCOPED_TRACE(testing::Message() << "rate " << rate << " key " << k);
      // Clears the banks, so that only this key's contacts occupy slots.
      a->reset();
      a->keyDown(k, 3.0f, 1.0f);
      // The landing release (damper true) follows the stroke, so that all four banks hold
      // contacts.
      a->keyUp(k, 0.5f, 1.0f, true);
      const PianoAction::KeyRecord& r = a->key(k);
      for (const auto& b : banks) {
        const ActionResonator& bank = ((*a).*b.bank)();
        computing.prepare(rate, b.design);
        ASSERT_GT(bank.activeSlotCount(), 0);
        for (int i = 0; i < bank.activeSlotCount(); ++i) {
          const ActionResonator::Slot& slot = bank.slot(static_cast<std::size_t>(i));
          ActionResonator::Contact c;
          c.amplitude = 1.0f;
          c.duration = 0.01;
          c.position = r.position;
          // The lever bank gets the key's lever resonances and the hammer bank its hammer
          // resonances; the keybed and frame get zeros.
          c.resonances = b.lever    ? r.leverResonances
                         : b.hammer ? r.hammerResonances
                                    : std::array<float, 3>{};
          // Multiplying the slot's noise state by the inverse recovers the seed; the assert below
          // confirms that a fresh strike with it reproduces the same state.
          c.seed = static_cast<int>(slot.noiseState * inverse);
          computing.reset();
          computing.strike(c);
          ASSERT_EQ(computing.slot(0).noiseState, slot.noiseState);
          // Compares the weights bit for bit, so tabled and computed imprints must round
          // identically.
          EXPECT_EQ(std::memcmp(computing.slot(0).weights.data(), slot.weights.data(),
                                sizeof slot.weights),
                    0)
              << "slot " << i;
        }
      }
    }
  }
}

TEST(PianoAction, StrikeTimesHoldSlowStrokesAndHighKeys) {
  const auto a = prepared();
  for (std::size_t k : {0u, 44u, 87u}) {
    const PianoAction::KeyRecord& r = a->key(k);
    for (const double speed : {0.2, 1.0, 6.5}) {
      const auto [t1, t2] = a->strikeTimes(k, speed);
      // With nominal distances at 1 m/s, t1 = (5.5 × 0.0012 − 0.002) / 1 = 4.6 ms; t2 is the dip
      // distance over speed × speed ratio.
      EXPECT_NEAR(t1, std::max(0.0, (5.5 * r.lateDistance - r.earlyDistance) / speed), 1e-15);
      EXPECT_NEAR(t2 * speed * r.speedRatio, r.dipDistance, 1e-15);
    }
    // Speeds below 0.2, negative speeds and NaN all time as 0.2 m/s.
    EXPECT_EQ(a->strikeTimes(k, 0.05), a->strikeTimes(k, 0.2));
    EXPECT_EQ(a->strikeTimes(k, -3.0), a->strikeTimes(k, 0.2));
    EXPECT_EQ(a->strikeTimes(k, std::numeric_limits<double>::quiet_NaN()), a->strikeTimes(k, 0.2));
  }
  // Keys from 88 upward are timed as key 87.
  EXPECT_EQ(a->strikeTimes(88, 2.0), a->strikeTimes(87, 2.0));
  EXPECT_EQ(a->strikeTimes(1000, 2.0), a->strikeTimes(87, 2.0));
  // Faster strokes reach the keybed sooner.
  EXPECT_LT(a->strikeTimes(30, 4.0).second, a->strikeTimes(30, 1.0).second);
}

TEST(PianoAction, EachCallSchedulesItsContactsOnTheirResonators) {
  const struct {
    const char* name;
    // std::function lets lambdas of different types share one array.
    std::function<void(PianoAction&)> call;
    std::array<int, 4> counts; // keybed, lever, frame, hammer
  } cases[] = {
      {"keyDown", [](PianoAction& a) { a.keyDown(39, 3.0f, 1.0f); }, {1, 2, 2, 2}},
      {"keyUp", [](PianoAction& a) { a.keyUp(39, 0.5f, 1.0f, false); }, {4, 4, 3, 2}},
      {"keyUp landing", [](PianoAction& a) { a.keyUp(39, 0.5f, 1.0f, true); }, {4, 4, 4, 2}},
      {"pedalDown", [](PianoAction& a) { a.pedalDown(1.0f, 1.0f); }, {1, 0, 6, 0}},
      {"pedalUp", [](PianoAction& a) { a.pedalUp(1.0f); }, {1, 0, 5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = prepared();
    c.call(*a);
    EXPECT_EQ(slotCounts(*a), c.counts);
    EXPECT_TRUE(a->isActive());
    const Stereo out = render(*a, 4800);
    // 4800 samples (0.1 s at 48 kHz) must already carry sound.
    EXPECT_FALSE(out.silent());
  }
}

TEST(PianoAction, CallsOutOfRangeOrWithoutLevelDoNothing) {
  const struct {
    const char* name;
    std::function<void(PianoAction&)> call;
  } cases[] = {
      {"key 88", [](PianoAction& a) { a.keyDown(88, 3.0f, 1.0f); }},
      {"key up 200", [](PianoAction& a) { a.keyUp(200, 0.5f, 1.0f, true); }},
      {"zero level", [](PianoAction& a) { a.keyDown(10, 3.0f, 0.0f); }},
      {"negative level", [](PianoAction& a) { a.keyUp(10, 0.5f, -1.0f, true); }},
      {"NaN level", [](PianoAction& a) { a.keyDown(10, 3.0f, kNaN); }},
      {"infinite level", [](PianoAction& a) { a.keyUp(10, 0.5f, kInf, false); }},
      {"NaN speed", [](PianoAction& a) { a.keyDown(10, kNaN, 1.0f); }},
      {"infinite speed", [](PianoAction& a) { a.keyDown(10, kInf, 1.0f); }},
      {"pedal down silent", [](PianoAction& a) { a.pedalDown(0.0f, 1.0f); }},
      {"pedal up silent", [](PianoAction& a) { a.pedalUp(-0.5f); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto a = prepared();
    c.call(*a);
    EXPECT_FALSE(a->isActive());
    // An unchanged state shows that each of these calls returns before drawing any number.
    EXPECT_EQ(a->randomState(), PianoAction::kSeed); // no random number used up
    EXPECT_TRUE(render(*a, 512).silent());
  }
  // An action not yet prepared has no keys to play.
  PianoAction unprepared;
  unprepared.keyDown(10, 3.0f, 1.0f);
  unprepared.keyUp(10, 0.5f, 1.0f, true);
  EXPECT_FALSE(unprepared.isActive());
  EXPECT_EQ(unprepared.randomState(), PianoAction::kSeed);
}

TEST(PianoAction, InputsBeyondTheirRangesActAsTheNearestLimit) {
  const auto sound = [](const std::function<void(PianoAction&)>& call) {
    const auto a = prepared();
    call(*a);
    // Only the left channel is compared, bit for bit over 9600 samples.
    return render(*a, 9600).left;
  };
  // Hammer speeds below 0.2 m/s behave as 0.2 m/s.
  const auto slowest = sound([](PianoAction& a) { a.keyDown(50, 0.1f, 1.0f); });
  // 0.1 is itself below the floor, so it serves as the 0.2 m/s reference.
  EXPECT_EQ(sound([](PianoAction& a) { a.keyDown(50, 0.05f, 1.0f); }), slowest);
  EXPECT_EQ(sound([](PianoAction& a) { a.keyDown(50, -2.0f, 1.0f); }), slowest);
  EXPECT_NE(sound([](PianoAction& a) { a.keyDown(50, 0.3f, 1.0f); }), slowest);
  // Release velocities are held to 0..1.
  const auto release = [&](float velocity) {
    return sound([velocity](PianoAction& a) { a.keyUp(50, velocity, 1.0f, true); });
  };
  EXPECT_EQ(release(5.0f), release(1.0f));
  EXPECT_EQ(release(-3.0f), release(0.0f));
  // A NaN release velocity acts as 0.
  EXPECT_EQ(release(kNaN), release(0.0f));
  EXPECT_NE(release(0.5f), release(0.0f));
}

TEST(PianoAction, LevelScalesTheNoise) {
  const auto sound = [](float level) {
    const auto a = prepared();
    a->keyDown(20, 2.0f, level);
    a->keyUp(20, 0.3f, level, true);
    a->pedalDown(level, 0.8f);
    return render(*a, 9600);
  };
  const Stereo one = sound(1.0f), four = sound(4.0f);
  for (std::size_t i = 0; i < one.left.size(); ++i) {
    // 4 is a power of two, so multiplying by it is exact short of overflow, and the test can
    // demand exact equality.
    ASSERT_EQ(four.left[i], 4.0f * one.left[i]) << i;
    ASSERT_EQ(four.right[i], 4.0f * one.right[i]) << i;
  }
}

TEST(PianoAction, RandomStateRunsOnThroughReset) {
  const auto a = prepared(), fresh = prepared();
  a->keyDown(30, 2.0f, 1.0f);
  const std::uint32_t afterCall = a->randomState();
  EXPECT_NE(afterCall, PianoAction::kSeed);
  render(*a, 1000);
  // reset silences the action but leaves the random sequence where it was.
  a->reset();
  EXPECT_FALSE(a->isActive());
  EXPECT_TRUE(render(*a, 512).silent());
  EXPECT_EQ(a->randomState(), afterCall);
  // The second stroke draws new numbers: it does not repeat the first one.
  a->keyDown(30, 2.0f, 1.0f);
  fresh->keyDown(30, 2.0f, 1.0f);
  // The fresh action starts from kSeed, so its identical stroke must sound different from the
  // second stroke.
  EXPECT_NE(render(*a, 4800).left, render(*fresh, 4800).left);
  // Preparing again does not restart the sequence either.
  a->prepare(kRate);
  EXPECT_NE(a->randomState(), PianoAction::kSeed);
}

TEST(PianoAction, RandomHelpersStayInTheirRanges) {
  // The random helpers need no prepare.
  PianoAction a;
  for (int i = 0; i < 10000; ++i) {
    const double c = a.chance();
    ASSERT_GE(c, 0.0);
    ASSERT_LT(c, 1.0);
    // around(s) stays in [1 − s, 1 + s); for 0.3 that is [0.7, 1.3).
    const double r = a.around(0.3);
    ASSERT_GE(r, 0.7);
    ASSERT_LT(r, 1.3);
  }
}

TEST(PianoAction, SameCallsGiveBitIdenticalSound) {
  constexpr std::size_t samples = 3 * 48000;
  const std::vector<Event> events = storm(2024, samples);
  const auto a = prepared(), b = prepared();
  // Both generators share one seed, so both actions see the same block sizes of 1 to 300.
  std::mt19937 sizesA(7), sizesB(7);
  const Stereo ra = perform(*a, events, samples, [&](std::size_t) { return 1 + sizesA() % 300; });
  const Stereo rb = perform(*b, events, samples, [&](std::size_t) { return 1 + sizesB() % 300; });
  EXPECT_EQ(std::memcmp(ra.left.data(), rb.left.data(), samples * sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(ra.right.data(), rb.right.data(), samples * sizeof(float)), 0);
  EXPECT_FALSE(ra.silent());
}

TEST(PianoAction, BlockSizesDoNotChangeTheSoundWhileItRings) {
  // Every resonator keeps ringing to the end (a resonator falls idle only at the end of a
  // block, so once one has rung out the cut into blocks may matter at the next contact).
  const std::vector<Event> events = {
      {0, 0, 30, 3.0f, 1.0f, false},    {2000, 1, 30, 0.4f, 1.0f, true},
      {3000, 2, 0, 1.0f, 1.0f, false},  {4000, 0, 60, 5.0f, 1.0f, false},
      {4800, 1, 60, 0.9f, 1.0f, false}, {4900, 3, 0, 0.0f, 1.0f, false}};
  constexpr std::size_t samples = 12000;
  const auto a = prepared();
  // The reference is cut into 256-sample blocks; the other runs use 1 to 150 and 1 to 300 samples.
  const Stereo reference = perform(*a, events, samples, [](std::size_t) { return 256; });
  // All four banks must still ring at the end, which is the condition the comment above requires.
  ASSERT_TRUE(a->keybed().isActive() && a->lever().isActive() && a->frame().isActive() &&
              a->hammer().isActive());
  for (const unsigned seed : {1u, 2u}) {
    const auto b = prepared();
    std::mt19937 sizes(seed);
    const Stereo out =
        perform(*b, events, samples, [&](std::size_t) { return 1 + sizes() % (seed * 150); });
    EXPECT_EQ(out.left, reference.left);
    EXPECT_EQ(out.right, reference.right);
  }
}

TEST(PianoAction, StormsStayFiniteNormalAllocationFreeAndFallSilent) {
  for (const double rate : {44100.0, 48000.0, 96000.0}) {
    for (const unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "rate " << rate << " seed " << seed);
      const auto samples = static_cast<std::size_t>(4.0 * rate);
      const std::vector<Event> events = storm(seed, samples);
      const auto a = prepared(rate);
      std::mt19937 sizes(seed);
      Stereo out{std::vector<float>(samples, 0.0f), std::vector<float>(samples, 0.0f)};
      int violations = 0;
      {
        // The guard's scope covers perform only; its count is read before it is destroyed.
        norva::testing::AllocationGuard guard;
        perform(*a, events, out, [&](std::size_t) { return 1 + sizes() % 256; });
        violations = guard.violations();
      }
      EXPECT_EQ(violations, 0);
      std::size_t bad = 0;
      for (const auto* channel : {&out.left, &out.right})
        for (const float x : *channel)
          if (!std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL)
            ++bad;
      EXPECT_EQ(bad, 0u);
      EXPECT_FALSE(out.silent());

      // Silence returns: every contact starts within 0.3 s and lasts less than 0.33 s, and
      // the longest ring-out (the keybed's) is 0.924 s, so all is over 1.5 s after the last call.
      const Stereo ring = render(*a, static_cast<std::size_t>(1.5 * rate));
      EXPECT_FALSE(a->isActive());
      for (const auto* channel : {&ring.left, &ring.right})
        for (const float x : *channel)
          ASSERT_TRUE(std::isfinite(x) && std::fpclassify(x) != FP_SUBNORMAL);
      // 4096 more samples after the ring-out must be exactly zero.
      EXPECT_TRUE(render(*a, 4096).silent());
    }
  }
}

TEST(PianoAction, FasterStrokesKnockLouder) {
  const auto energy = [](const std::vector<float>& x) {
    double e = 0.0;
    // Sums in double so that 24000 squared samples lose no precision.
    for (const float v : x)
      e += static_cast<double>(v) * v;
    return e;
  };
  const auto stroke = [](std::size_t key, float speed) {
    const auto a = prepared();
    a->keyDown(key, speed, 1.0f);
    return render(*a, 24000);
  };
  const Stereo soft = stroke(40, 0.5f), hard = stroke(40, 6.0f);
  // A stroke of 6 m/s must carry more than four times the energy of one at 0.5 m/s.
  EXPECT_GT(energy(hard.left), 4.0 * energy(soft.left));
  // The noise is heard in both channels.
  EXPECT_GT(energy(hard.left), 0.0);
  EXPECT_GT(energy(hard.right), 0.0);
}
