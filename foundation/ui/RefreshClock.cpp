#include "foundation/ui/RefreshClock.h"

#include <algorithm>

namespace norva::foundation::ui {

TickSchedule::TickSchedule(double hz) noexcept {
  setRate(hz);
}

void TickSchedule::setRate(double hz) noexcept {
  rateHz = std::max(0.0, hz);
  intervalMs = rateHz > 0.0 ? 1000.0 / rateHz : 0.0;
  restart();
}

void TickSchedule::restart() noexcept {
  started = false;
}

bool TickSchedule::tick(double nowMs) noexcept {
  if (intervalMs <= 0.0)
    return false;
  if (!started) {
    started = true;
    lastTickMs = nowMs;
    dueMs = nowMs + intervalMs;
    return true;
  }
  // Half the time since the last tick: a tick this close before the due time is nearer to it
  // than the next tick will be (the ticks come about evenly).
  const double halfStep = 0.5 * std::clamp(nowMs - lastTickMs, 0.0, intervalMs);
  lastTickMs = nowMs;
  if (nowMs + halfStep < dueMs)
    return false;
  dueMs = nowMs - dueMs > intervalMs ? nowMs + intervalMs : dueMs + intervalMs;
  return true;
}

RefreshClock::RefreshClock(juce::Component& owner, double hz, std::function<void()> pollToCall)
    : schedule(hz), poll(std::move(pollToCall)),
      attachment(&owner, [this] { refreshAt(juce::Time::getMillisecondCounterHiRes()); }) {}

RefreshClock::~RefreshClock() = default;

void RefreshClock::refreshAt(double nowMs) {
  if (schedule.tick(nowMs) && poll)
    poll();
}

} // namespace norva::foundation::ui
