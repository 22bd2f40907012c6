// The polls that ride on a window's display refreshes: their rate holds on displays of any
// refresh rate, with the jitter of timer-driven refreshes; a gap brings no burst; a restart
// polls at the next refresh; and a view's poll runs when a refresh finds it due.
#include "foundation/ui/RefreshClock.h"
#include "foundation/ui/Meter.h"
#include "tests/foundation/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace norva::foundation::ui {
namespace {

// Polls of a schedule over `seconds` of refreshes every `refreshMs`, each refresh late by a
// deterministic 0 to `jitterMs` (a timer-driven refresh is never early). `longestGapMs`
// receives the longest time between two polls.
int countPolls(TickSchedule& schedule, double refreshMs, double jitterMs, double seconds,
               double* longestGapMs = nullptr) {
  std::uint32_t state = 2463534242u; // xorshift32
  int polls = 0;
  double lastPoll = -1.0;
  double longest = 0.0;
  for (double t = 0.0; t < 1000.0 * seconds; t += refreshMs) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const double now = t + jitterMs * static_cast<double>(state % 1000u) / 1000.0;
    if (schedule.tick(now)) {
      ++polls;
      if (lastPoll >= 0.0)
        longest = std::max(longest, now - lastPoll);
      lastPoll = now;
    }
  }
  if (longestGapMs != nullptr)
    *longestGapMs = longest;
  return polls;
}

struct RateCase {
  double refreshMs; // time between two refreshes of the display
  double jitterMs;  // how late a refresh may come
  double pollHz;    // the poll's rate
  double expectedHz;
};

TEST(TickSchedule, ThePollRateHoldsOnEveryDisplay) {
  // The framework's Linux windows refresh from a timer at the display's rate: 16 ms for a
  // 60 Hz display, 10 ms where the display reports none (a virtual X server), 7 ms at 144 Hz.
  // A display slower than the poll polls at every refresh.
  const RateCase cases[] = {
      {1000.0 / 60.0, 0.0, 30.0, 30.0},
      {16.0, 1.0, 30.0, 30.0},
      {10.0, 1.0, 30.0, 30.0},
      {7.0, 1.0, 30.0, 30.0},
      {16.0, 1.0, 15.0, 15.0},
      {10.0, 1.0, 15.0, 15.0},
      {16.0, 1.0, 10.0, 10.0},
      {10.0, 1.0, 10.0, 10.0},
      {16.0, 1.0, 4.0, 4.0},
      {10.0, 1.0, 5.0, 5.0},
      {40.0, 1.0, 30.0, 25.0},
      {1000.0 / 60.0, 2.0, 60.0, 60.0},
  };
  for (const auto& c : cases) {
    TickSchedule schedule(c.pollHz);
    double longestGap = 0.0;
    const double seconds = 20.0;
    const int polls = countPolls(schedule, c.refreshMs, c.jitterMs, seconds, &longestGap);
    SCOPED_TRACE(::testing::Message()
                 << "refresh " << c.refreshMs << " ms, poll " << c.pollHz << " Hz");
    EXPECT_NEAR(polls / seconds, c.expectedHz, 0.03 * c.expectedHz);
    // No poll waits much longer than its interval: at most one refresh more.
    EXPECT_LE(longestGap, 1000.0 / c.pollHz + c.refreshMs + c.jitterMs);
  }
}

TEST(TickSchedule, AGapBringsOnePollAndNoBurst) {
  TickSchedule schedule(30.0);
  EXPECT_TRUE(schedule.tick(0.0)); // the first refresh polls
  EXPECT_FALSE(schedule.tick(10.0));
  EXPECT_FALSE(schedule.tick(20.0));
  EXPECT_TRUE(schedule.tick(30.0));
  // No refreshes for five seconds (the window was hidden): one poll, then the steady rate.
  EXPECT_TRUE(schedule.tick(5030.0));
  EXPECT_FALSE(schedule.tick(5040.0));
  EXPECT_FALSE(schedule.tick(5050.0));
  EXPECT_TRUE(schedule.tick(5060.0));
}

TEST(TickSchedule, ARestartPollsAtTheNextRefreshAndRateZeroNever) {
  TickSchedule schedule(4.0);
  EXPECT_TRUE(schedule.tick(0.0));
  EXPECT_FALSE(schedule.tick(10.0));
  schedule.restart();
  EXPECT_TRUE(schedule.tick(20.0));
  EXPECT_FALSE(schedule.tick(30.0));

  schedule.setRate(0.0);
  EXPECT_EQ(schedule.getRate(), 0.0);
  EXPECT_EQ(countPolls(schedule, 10.0, 0.0, 2.0), 0);
  schedule.setRate(-5.0);
  EXPECT_EQ(countPolls(schedule, 10.0, 0.0, 2.0), 0);
  schedule.setRate(10.0); // polls at once again
  EXPECT_TRUE(schedule.tick(3000.0));
}

TEST(RefreshClock, AViewPollsOnTheRefreshesThatFindItDue) {
  const juce::ScopedJuceInitialiser_GUI gui;
  float level = -30.0f;
  int reads = 0;
  Meter meter(
      Meter::Style::level,
      [&] {
        ++reads;
        return level;
      },
      "Out");
  // Not on screen: no refresh reaches it, so it reads nothing by itself.
  testing::pumpMessages();
  EXPECT_EQ(reads, 0);

  // Refreshes every 10 ms for one second, as a window's display delivers them.
  auto& clock = meter.getRefreshClock();
  for (int i = 0; i < 100; ++i)
    clock.refreshAt(1000.0 + 10.0 * i);
  EXPECT_NEAR(reads, 30, 1);
  EXPECT_EQ(meter.getLastValueDb(), -30.0f);
  level = -12.0f;
  clock.refreshAt(2000.0);
  clock.refreshAt(2010.0);
  clock.refreshAt(2020.0);
  clock.refreshAt(2030.0);
  EXPECT_EQ(meter.getLastValueDb(), -12.0f);
}

} // namespace
} // namespace norva::foundation::ui
