// Audio-EQ-cookbook biquads for real-time tone shaping: the coefficient design of seven
// shapes and a single-precision filter in transposed direct form II.
#pragma once

#include <cmath>

namespace norva::piano {

// Biquad shapes, numbered as the tone controls store them.
enum class EqShape : int {
  lowPass = 0,
  highPass = 1,
  bandPass = 2, // 0 dB at the centre frequency
  notch = 3,
  peaking = 4,
  lowShelf = 5,
  highShelf = 6,
};

// One biquad: coefficients normalised by a0, and its two state values.
struct EqBiquad {
  float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f; // feed-forward
  float a1 = 0.0f, a2 = 0.0f;            // feedback
  float s1 = 0.0f, s2 = 0.0f;            // state

  // Designs the coefficients (in double precision) for a shape 0..6 (any other value, a
  // sample rate or q that is not positive, gives a filter that passes the signal unchanged);
  // the state is left as it is. The gain is used by the peaking and shelving shapes.
  void design(int shape, double sampleRate, double frequencyHz, double q, double gainDb) noexcept;
  // Clears the state.
  void clear() noexcept { s1 = s2 = 0.0f; }
  // Sets state values below 1e-20 in magnitude to zero. Left alone, a decaying state can
  // stick just above the smallest normal number (its steps round to nothing) and the filter
  // never comes to rest.
  void settle() noexcept {
    s1 = std::abs(s1) < 1e-20f ? 0.0f : s1;
    s2 = std::abs(s2) < 1e-20f ? 0.0f : s2;
  }
  // Filters one sample.
  float processSample(float x) noexcept {
    const float y = b0 * x + s1;
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
  }
  // Filters `count` samples in place.
  void process(float* samples, int count) noexcept;
};

} // namespace norva::piano
