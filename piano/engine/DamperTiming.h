// The keys' and pedals' hold on the dampers: which keys are down, held by the sostenuto or
// waiting for their delayed release, the sustain pedal's position, and where every damper
// stands on its way to the engagement they ask for.
#pragma once

#include "piano/model/Keyboard.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace norva::piano {

// Damper timing of the engine. Every call runs on the audio thread (or while processing is
// stopped).
class DamperTiming {
public:
  DamperTiming() noexcept;

  // Fixes the sample rate the release delays are counted in.
  void prepare(double sampleRate) noexcept;
  // Lets every key up at once (no delayed release left) and puts the dampers back to rest;
  // the pedals stay where they are.
  void reset() noexcept;
  // Puts every damper back on its strings at rest, keys and pedals untouched.
  void restDampers() noexcept;

  // A key goes down: its damper leaves the strings at once.
  void press(std::size_t k) noexcept;
  // A key comes up; true when its release happens now (a held key with no delay), false when
  // it was not held or its release waits (advanceTimers reports it when due).
  bool lift(std::size_t k, float velocity) noexcept;
  // Moves the key timers on by `count` samples and calls `due(k, velocity)` for every delayed
  // release that is due at the start of this section, in key order.
  template <typename Due> void advanceTimers(std::size_t count, Due due) noexcept;
  // Whether a released key's damper will fall on its strings (`hasDamper`: the key has one).
  bool willDamp(std::size_t k, bool hasDamper) const noexcept;
  // The damper of a released key falls at the speed its release velocity (0..1) asks for.
  void setReleaseRate(std::size_t k, float velocity) noexcept;

  // Sets the sustain pedal position (clamped to 0..1) and returns the previous one.
  float setSustain(float value) noexcept;
  // The dampers of keys not held travel at the pedal's speed: slower when it is let up.
  void followPedal(float previous) noexcept;
  // Sostenuto pedal; true when it changed (the keys down now keep their dampers up).
  bool setSostenuto(bool on) noexcept;
  // Releases every key and both pedals at once (no damper waits).
  void releaseAll() noexcept;
  // Sustain pedal position 0..1.
  float sustain() const noexcept { return sustainPosition; }
  // Whether the sostenuto pedal is down.
  bool sostenuto() const noexcept { return sostenutoDown; }

  // Engagement the keys and the pedals ask of a damper (1 = on the strings).
  double target(std::size_t k) const noexcept;
  // Current engagement of a damper.
  double engagement(std::size_t k) const noexcept { return engagements[k]; }
  // Whether a damper travelled in the last move and has not been settled yet.
  bool settling(std::size_t k) const noexcept { return settlings[k]; }
  // Puts a damper at `value`, settled or still travelling.
  void place(std::size_t k, double value, bool settled) noexcept {
    engagements[k] = value;
    settlings[k] = !settled;
  }
  // Moves a damper towards its target over `seconds`; when it moved, returns its mean
  // engagement over that time (what the strings feel).
  std::optional<double> travel(std::size_t k, double seconds) noexcept;
  // Whether a damper still travels or has a travel to settle.
  bool busy(std::size_t k) const noexcept { return settlings[k] || engagements[k] != target(k); }

  // Whether a key waits for its delayed release.
  bool releasing(std::size_t k) const noexcept { return keys[k].releasing; }
  // Samples until the key's delayed release (0 when due).
  std::int64_t samplesUntilRelease(std::size_t k) const noexcept;
  // The fewer of `limit` and the samples until the nearest delayed release still ahead.
  std::int64_t nextRelease(std::int64_t limit) const noexcept;

private:
  struct KeyState {
    bool held = false;
    bool sostenutoHeld = false;
    bool releasing = false;
    float releaseVelocity = 0.5f;
    double releaseDelay = 0.0;
    double sinceDown = 10.0;
    double sinceUp = 10.0;
    double gapBefore = 10.0;
  };

  // Key timers stop counting here, seconds.
  static constexpr double kTimerLimit = 10.0;

  std::array<KeyState, kKeys> keys{};
  std::array<double, kKeys> engagements{};
  std::array<bool, kKeys> settlings{};
  std::array<double, kKeys> rates{}; // travel speed, full engagements per second
  float sustainPosition = 0.0f;
  bool sostenutoDown = false;
  double sampleRate = 48000.0;
  double sampleTime = 1.0 / 48000.0;
};

template <typename Due> void DamperTiming::advanceTimers(std::size_t count, Due due) noexcept {
  const double delta = static_cast<double>(count) * sampleTime;
  for (std::size_t k = 0; k < kKeys; ++k) {
    KeyState& state = keys[k];
    state.sinceDown = std::min(state.sinceDown + delta, kTimerLimit);
    state.sinceUp = std::min(state.sinceUp + delta, kTimerLimit);
    // A delayed release completes in the first section that starts once its delay is over,
    // to the sample (the processor ends its sections there), not in the section during
    // which it runs out: longer sections would release earlier.
    if (state.releasing) {
      if (samplesUntilRelease(k) == 0) {
        state.releasing = false;
        due(k, state.releaseVelocity);
      } else {
        state.releaseDelay -= delta;
      }
    }
  }
}

} // namespace norva::piano
