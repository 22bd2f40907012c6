#include "piano/engine/DamperTiming.h"

#include <cmath>

namespace norva::piano {

namespace {

// The sustain pedal lifts the dampers between these positions: they rest on the strings
// below 0.15 and are fully lifted above 0.62.
constexpr double kPedalLifted = 0.62;
constexpr double kPedalSpan = 0.47;
// A released key's damper falls on its strings while the pedal leaves more than this
// engagement.
constexpr double kDampingEngagement = 0.5;
// A key struck again within this many seconds of its last release is a fast repetition...
constexpr double kRepetitionGap = 0.16;
// ...whose damper stays up this long after a release within kRepeatedPress of the strike.
constexpr double kRepetitionDelay = 0.1;
constexpr double kRepeatedPress = 0.3;
// Otherwise a short press keeps the damper up a little longer: kShortPressDelay less
// kShortPressSlope times the time the key was down (seconds).
constexpr double kShortPressDelay = 0.07;
constexpr double kShortPressSlope = 0.4;
// A released damper falls in kFastestFall seconds at full release velocity, in that plus
// kSlowFallExtra at zero.
constexpr double kFastestFall = 0.008;
constexpr double kSlowFallExtra = 0.037;
// Dampers travel in 30 ms while the pedal is pressed or held, in 120 ms when it is let up
// (full engagements per second).
constexpr double kPedalRate = 100.0 / 3.0;
constexpr double kPedalReleaseRate = 25.0 / 3.0;
// Travel speed of dampers at rest (20 ms for a full travel).
constexpr double kRestRate = 50.0;

// The pedal's share of a damper's engagement at a sustain position, before the curve.
double pedalShare(double sustain) {
  return (kPedalLifted - sustain) / kPedalSpan;
}

// The sustain pedal's damper curve.
double pedalDamper(double sustain) {
  const double p = std::clamp(pedalShare(sustain), 0.0, 1.0);
  return p * p * p;
}

} // namespace

DamperTiming::DamperTiming() noexcept {
  engagements.fill(1.0);
  rates.fill(kRestRate);
}

void DamperTiming::prepare(double newSampleRate) noexcept {
  sampleRate = newSampleRate;
  sampleTime = 1.0 / newSampleRate;
}

void DamperTiming::reset() noexcept {
  keys.fill(KeyState{});
  restDampers();
}

void DamperTiming::restDampers() noexcept {
  engagements.fill(1.0);
  settlings.fill(false);
  rates.fill(kRestRate);
}

void DamperTiming::press(std::size_t k) noexcept {
  KeyState& state = keys[k];
  state.gapBefore = state.sinceUp;
  state.held = true;
  state.releasing = false;
  state.sinceDown = 0.0;
  engagements[k] = 0.0;
  settlings[k] = false;
}

bool DamperTiming::lift(std::size_t k, float velocity) noexcept {
  KeyState& state = keys[k];
  const bool wasHeld = state.held;
  state.held = false;
  if (!wasHeld)
    return false;
  double delay = 0.0;
  state.sinceUp = 0.0;
  if (state.gapBefore < kRepetitionGap)
    delay = state.sinceDown < kRepeatedPress ? kRepetitionDelay : 0.0;
  else
    delay = kShortPressDelay - kShortPressSlope * state.sinceDown;
  if (delay <= 0.0)
    return true;
  state.releasing = true;
  state.releaseVelocity = velocity;
  state.releaseDelay = delay;
  return false;
}

bool DamperTiming::willDamp(std::size_t k, bool hasDamper) const noexcept {
  const KeyState& state = keys[k];
  const double p = pedalShare(sustainPosition);
  return hasDamper && !state.held && !state.sostenutoHeld && !state.releasing &&
         (p > 1.0 || (p >= 0.0 && p * p * p > kDampingEngagement));
}

void DamperTiming::setReleaseRate(std::size_t k, float velocity) noexcept {
  rates[k] = 1.0 / (kFastestFall + kSlowFallExtra * (1.0 - velocity));
}

float DamperTiming::setSustain(float value) noexcept {
  const float previous = sustainPosition;
  sustainPosition = std::clamp(value, 0.0f, 1.0f);
  return previous;
}

void DamperTiming::followPedal(float previous) noexcept {
  const double rate = previous > sustainPosition ? kPedalReleaseRate : kPedalRate;
  for (std::size_t k = 0; k < kKeys; ++k)
    if (!keys[k].held)
      rates[k] = rate;
}

bool DamperTiming::setSostenuto(bool on) noexcept {
  if (on == sostenutoDown)
    return false;
  sostenutoDown = on;
  for (KeyState& state : keys)
    state.sostenutoHeld = on && state.held;
  return true;
}

void DamperTiming::releaseAll() noexcept {
  keys.fill(KeyState{});
  sustainPosition = 0.0f;
  sostenutoDown = false;
}

double DamperTiming::target(std::size_t k) const noexcept {
  const KeyState& state = keys[k];
  if (state.held || state.sostenutoHeld || state.releasing)
    return 0.0;
  return pedalDamper(sustainPosition);
}

std::optional<double> DamperTiming::travel(std::size_t k, double seconds) noexcept {
  const double to = target(k);
  const double from = engagements[k];
  if (from == to)
    return std::nullopt;
  const double step = seconds * rates[k];
  const double moved = to > from ? std::min(to, from + step) : std::max(to, from - step);
  // The strings feel the damper's mean engagement over the move (it travels at a constant
  // rate until it arrives), so a travel counted in long sections damps as much as one
  // counted in short ones.
  const double moving = step > 0.0 ? std::min(std::abs(moved - from) / step, 1.0) : 0.0;
  engagements[k] = moved;
  settlings[k] = true;
  return 0.5 * (from + moved) * moving + moved * (1.0 - moving);
}

std::int64_t DamperTiming::samplesUntilRelease(std::size_t k) const noexcept {
  return std::max<std::int64_t>(std::llround(keys[k].releaseDelay * sampleRate), 0);
}

std::int64_t DamperTiming::nextRelease(std::int64_t limit) const noexcept {
  std::int64_t next = limit;
  for (std::size_t k = 0; k < kKeys; ++k)
    if (keys[k].releasing) {
      const std::int64_t samples = samplesUntilRelease(k);
      if (samples > 0)
        next = std::min(next, samples);
    }
  return next;
}

} // namespace norva::piano
