// Attack/release smoothing of a compressor's gain reduction.
#pragma once

namespace norva::dsp::dynamics {

// One-pole smoother with separate coefficients for a rising and a falling input.
class EnvelopeFollower {
public:
  // Stores the rate, recomputes both coefficients from the stored times and resets.
  void prepare(double newSampleRate) noexcept;
  // Current value back to 0.
  void reset() noexcept { current = 0.0f; }
  // Attack time in ms (0 or less follows a rise at once).
  void setAttackMs(double ms) noexcept;
  // Release time in ms (0 or less follows a fall at once).
  void setReleaseMs(double ms) noexcept;

  // Smoothing coefficient for a time constant in ms at the current rate: 0 when the time is
  // 0 or less, else e^(-1 / (time * fs)).
  float coefficientForTime(double ms) const noexcept;
  // Follows one input value (dB of gain reduction, positive) and returns the new value.
  float processSample(float input) noexcept {
    const float a = input > current ? attackCoefficient : releaseCoefficient;
    current = a * current + (1.0f - a) * input;
    return current;
  }
  // The value after the latest sample.
  float getCurrentValue() const noexcept { return current; }

private:
  double sampleRate = 44100.0;
  double attackMs = 10.0;
  double releaseMs = 100.0;
  float attackCoefficient = 0.0f;
  float releaseCoefficient = 0.0f;
  float current = 0.0f;
};

} // namespace norva::dsp::dynamics
