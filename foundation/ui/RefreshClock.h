// The steady poll of a view, carried by the refresh of the display its window is on.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace norva::foundation::ui {

// When a poll of a given rate falls due on a clock that ticks only at its own moments (the
// display's refreshes, 60 or 100 a second or whatever the display runs at). Plain arithmetic
// on the times of the ticks, so that it can be checked without a display.
class TickSchedule {
public:
  // Polls `hz` times a second; 0 or less never polls.
  explicit TickSchedule(double hz) noexcept;

  // Another rate; the next poll falls due at once.
  void setRate(double hz) noexcept;
  // Polls per second.
  double getRate() const noexcept { return rateHz; }
  // The next poll falls due at the next tick (something changed that a poll should show).
  void restart() noexcept;

  // A tick at `nowMs` (milliseconds of a steady clock): true when a poll falls due, that is
  // when this tick is the one nearest to the poll's due time. The next poll falls due one
  // interval after the last one, so the rate holds on average; after a gap of more than an
  // interval (no ticks while the window was hidden) it falls due one interval from now, with
  // no burst of polls to catch up.
  bool tick(double nowMs) noexcept;

private:
  double rateHz = 0.0;
  double intervalMs = 0.0;
  double dueMs = 0.0;
  double lastTickMs = 0.0;
  bool started = false; // a tick has been seen since the last restart
};

// Calls a poll at a steady rate while its component is in a window on screen, from the
// refreshes of that window's display. The framework refreshes a window's display whether or
// not anything is drawn (on Linux from a timer at the display's rate), so a view polling this
// way wakes no thread of its own: every view of the window rides on the same wake-ups. A
// component not in a window on screen is not polled (nothing of it is seen).
class RefreshClock {
public:
  // Calls `poll` `hz` times a second while `owner` is on screen. `owner` must outlive the
  // clock (a member of it does).
  RefreshClock(juce::Component& owner, double hz, std::function<void()> poll);
  ~RefreshClock();

  // Another rate; the next refresh polls.
  void setRate(double hz) noexcept { schedule.setRate(hz); }
  // Polls per second.
  double getRate() const noexcept { return schedule.getRate(); }
  // One refresh of the display at `nowMs` (milliseconds): polls when a poll is due.
  void refreshAt(double nowMs);

private:
  TickSchedule schedule;
  std::function<void()> poll;
  juce::VBlankAttachment attachment; // last: detached before the rest goes

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(RefreshClock)
};

} // namespace norva::foundation::ui
