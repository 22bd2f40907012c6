// The dampers' timing on its own: how long a lifted key keeps its damper up, where the pedals
// leave the dampers and how a damper travels to its place.
#include "piano/engine/DamperTiming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace norva::piano {
namespace {

constexpr double kRate = 48000.0;
constexpr std::int64_t kSection = 240; // 5 ms
constexpr std::size_t kKey = 40;

// Passes `seconds` in sections; returns the samples passed before the key's delayed release
// came due (-1 when it did not), and fails when it came more than once.
std::int64_t pass(DamperTiming& dampers, double seconds) {
  std::int64_t dueAt = -1;
  const auto sections = static_cast<std::int64_t>(seconds * kRate) / kSection;
  for (std::int64_t s = 0; s < sections; ++s)
    dampers.advanceTimers(static_cast<std::size_t>(kSection), [&](std::size_t k, float velocity) {
      EXPECT_EQ(k, kKey);
      EXPECT_EQ(velocity, 0.25f);
      EXPECT_EQ(dueAt, -1) << "released twice";
      dueAt = s * kSection;
    });
  return dueAt;
}

TEST(DamperTiming, ALiftedKeyReleasesNowOrAfterItsDelay) {
  struct Case {
    std::string name;
    double firstPress;  // seconds a press before held, 0 for none
    double gap;         // seconds between that press's release and this one
    double held;        // seconds this press is held
    std::int64_t delay; // samples the damper stays up after the lift, 0: released now
  };
  const Case cases[] = {
      {"a long press releases now", 0.0, 0.0, 0.5, 0},
      {"a short press keeps its damper up 70 ms less 0.4 times the press", 0.0, 0.0, 0.05, 2400},
      {"a press of 175 ms or more releases now", 0.0, 0.0, 0.2, 0},
      {"a fast repetition keeps its damper up 100 ms", 0.5, 0.1, 0.2, 4800},
      {"a fast repetition held long releases now", 0.5, 0.1, 0.35, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DamperTiming dampers;
    dampers.prepare(kRate);
    if (c.firstPress > 0.0) {
      dampers.press(kKey);
      pass(dampers, c.firstPress);
      ASSERT_TRUE(dampers.lift(kKey, 0.25f));
      pass(dampers, c.gap);
    }
    dampers.press(kKey);
    EXPECT_EQ(dampers.engagement(kKey), 0.0);
    pass(dampers, c.held);
    const bool now = dampers.lift(kKey, 0.25f);
    EXPECT_EQ(now, c.delay == 0);
    EXPECT_EQ(dampers.releasing(kKey), c.delay > 0);
    EXPECT_FALSE(dampers.lift(kKey, 0.25f)) << "a key already up releases nothing";
    if (c.delay == 0)
      continue;
    EXPECT_EQ(dampers.target(kKey), 0.0) << "the damper waits";
    EXPECT_EQ(dampers.samplesUntilRelease(kKey), c.delay);
    EXPECT_EQ(dampers.nextRelease(256), std::min<std::int64_t>(256, c.delay));
    // Due in the first section that starts once the delay is over, to the sample.
    EXPECT_EQ(pass(dampers, 0.2), c.delay);
    EXPECT_FALSE(dampers.releasing(kKey));
    EXPECT_EQ(dampers.target(kKey), 1.0);
  }
}

TEST(DamperTiming, PedalsDecideWhereTheDampersOfKeysUpGo) {
  DamperTiming dampers;
  dampers.prepare(kRate);
  EXPECT_EQ(dampers.target(kKey), 1.0);
  EXPECT_TRUE(dampers.willDamp(kKey, true));
  EXPECT_FALSE(dampers.willDamp(kKey, false)) << "a key without a damper";
  EXPECT_EQ(dampers.setSustain(2.0f), 0.0f);
  EXPECT_EQ(dampers.sustain(), 1.0f);
  EXPECT_EQ(dampers.target(kKey), 0.0);
  EXPECT_FALSE(dampers.willDamp(kKey, true));
  // Half pedalling: the dampers touch the strings, lightly.
  dampers.setSustain(0.4f);
  EXPECT_GT(dampers.target(kKey), 0.0);
  EXPECT_LT(dampers.target(kKey), 0.5);
  EXPECT_FALSE(dampers.willDamp(kKey, true));
  dampers.setSustain(0.1f);
  EXPECT_EQ(dampers.target(kKey), 1.0);

  // The sostenuto holds the dampers of the keys down when it is pressed, and only those.
  dampers.press(kKey);
  EXPECT_TRUE(dampers.setSostenuto(true));
  EXPECT_FALSE(dampers.setSostenuto(true));
  dampers.press(kKey + 1);
  pass(dampers, 0.5);
  dampers.lift(kKey, 0.25f);
  dampers.lift(kKey + 1, 0.25f);
  EXPECT_EQ(dampers.target(kKey), 0.0);
  EXPECT_EQ(dampers.target(kKey + 1), 1.0);
  EXPECT_FALSE(dampers.willDamp(kKey, true));
  dampers.releaseAll();
  EXPECT_EQ(dampers.target(kKey), 1.0);
  EXPECT_FALSE(dampers.sostenuto());
}

TEST(DamperTiming, ADamperTravelsAtItsRateAndArrivesExactly) {
  DamperTiming dampers;
  dampers.prepare(kRate);
  dampers.setSustain(1.0f);
  dampers.followPedal(0.0f); // pressed: a full travel in 30 ms
  // Half the travel in 15 ms; the strings feel the mean over the move.
  const auto first = dampers.travel(kKey, 0.015);
  ASSERT_TRUE(first.has_value());
  EXPECT_NEAR(dampers.engagement(kKey), 0.5, 1e-12);
  EXPECT_NEAR(*first, 0.75, 1e-12);
  EXPECT_TRUE(dampers.busy(kKey));
  // The rest of the travel takes 15 ms of a 30 ms move: it stops at the target, the mean
  // counts the time it stood there.
  const auto second = dampers.travel(kKey, 0.03);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(dampers.engagement(kKey), 0.0);
  EXPECT_NEAR(*second, 0.125, 1e-12);
  EXPECT_FALSE(dampers.travel(kKey, 0.03).has_value());
  EXPECT_TRUE(dampers.settling(kKey));
  dampers.place(kKey, 0.0, true);
  EXPECT_FALSE(dampers.busy(kKey));

  // A released damper falls in 8 ms at full release velocity.
  dampers.setSustain(0.0f);
  dampers.setReleaseRate(kKey, 1.0f);
  EXPECT_NEAR(*dampers.travel(kKey, 0.004), 0.25, 1e-12);
  EXPECT_NEAR(dampers.engagement(kKey), 0.5, 1e-12);
}

} // namespace
} // namespace norva::piano
