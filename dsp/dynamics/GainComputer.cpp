#include "dsp/dynamics/GainComputer.h"

namespace norva::dsp::dynamics {

float GainComputer::computeGainReductionDb(float levelDb) const noexcept {
  const float over = levelDb - threshold;
  const float halfKnee = 0.5f * knee;
  const float slope = 1.0f / ratio - 1.0f;
  if (over <= -halfKnee)
    return 0.0f;
  if (over < halfKnee && knee > 0.0f) {
    // Inside the knee the curve bends quadratically from slope 0 to the full slope.
    const float into = over + halfKnee;
    return slope * into * into / (2.0f * knee);
  }
  return slope * over;
}

} // namespace norva::dsp::dynamics
