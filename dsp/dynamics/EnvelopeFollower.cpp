/*
 * Turns attack and release times into one-pole coefficients at the stored sample rate. A setter
 * recomputes only its own coefficient, and skips the work when the time is unchanged. prepare
 * recomputes both coefficients and clears the state.
 */
#include "dsp/dynamics/EnvelopeFollower.h"

#include <cmath>

namespace norva::dsp::dynamics {

void EnvelopeFollower::prepare(double newSampleRate) noexcept {
  sampleRate = newSampleRate;
  attackCoefficient = coefficientForTime(attackMs);
  releaseCoefficient = coefficientForTime(releaseMs);
  reset();
}

void EnvelopeFollower::setAttackMs(double ms) noexcept {
  if (ms == attackMs)
    return;
  attackMs = ms;
  attackCoefficient = coefficientForTime(ms);
}

void EnvelopeFollower::setReleaseMs(double ms) noexcept {
  if (ms == releaseMs)
    return;
  releaseMs = ms;
  releaseCoefficient = coefficientForTime(ms);
}

float EnvelopeFollower::coefficientForTime(double ms) const noexcept {
  // NaN times and NaN rates fail these tests too and yield 0.
  if (!(ms > 0.0) || !(sampleRate > 0.0))
    return 0.0f;
  return static_cast<float>(std::exp(-1.0 / (ms * 0.001 * sampleRate)));
}

} // namespace norva::dsp::dynamics
