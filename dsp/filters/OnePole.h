// First-order filters: the coefficient of a one-pole in topology-preserving (trapezoidal)
// form, the coefficient of an exponential smoother, and the one state value both run on.
#pragma once

#include <cmath>
#include <numbers>

namespace norva::dsp::filters {

// Gain coefficient g / (1 + g), g = tan(pi fc / fs), of a topology-preserving one-pole.
inline float onePoleGain(double cutoffHz, double sampleRate) noexcept {
  const double g = std::tan(std::numbers::pi * cutoffHz / sampleRate);
  return static_cast<float>(g / (1.0 + g));
}

// Coefficient 1 - e^(-2 pi fc T) of an exponential smoother with corner fc at sample period T.
inline float smoothingForCutoff(double cutoffHz, double samplePeriod) noexcept {
  return static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * cutoffHz * samplePeriod));
}

// Coefficient 1 - e^(-1 / (tau fs)) of an exponential smoother with time constant tau.
inline float smoothingForTime(double seconds, double sampleRate) noexcept {
  return static_cast<float>(1.0 - std::exp(-1.0 / (seconds * sampleRate)));
}

// The state of a one-pole filter.
struct OnePoleState {
  // A state below this magnitude is silence (see settle).
  static constexpr float kRestFloor = 1e-20f;

  float s = 0.0f;

  // Topology-preserving low-pass with gain coefficient g (onePoleGain).
  float lowPass(float x, float g) noexcept {
    const float v = (x - s) * g;
    const float low = v + s;
    s = low + v;
    return low;
  }
  // The matching high-pass: the input less its low-pass.
  float highPass(float x, float g) noexcept { return x - lowPass(x, g); }
  // Exponential smoother with coefficient c (smoothingForCutoff, smoothingForTime): moves the
  // fraction c of the way to the input and returns the new value.
  float smooth(float x, float c) noexcept {
    s = s + c * (x - s);
    return s;
  }
  // Back to rest.
  void clear() noexcept { s = 0.0f; }
  // True when the state is zero.
  bool atRest() const noexcept { return s == 0.0f; }
  // Sets a state below 1e-20 in magnitude to zero: left alone it would stick just above the
  // smallest normal number (its step rounds to nothing) and the filter never came to rest.
  void settle() noexcept { s = std::abs(s) < kRestFloor ? 0.0f : s; }
};

} // namespace norva::dsp::filters
