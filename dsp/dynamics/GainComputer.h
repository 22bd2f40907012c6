// The static curve of a compressor: gain reduction in dB for a level in dB, with a soft knee.
#pragma once

namespace norva::dsp::dynamics {

// Downward compression above a threshold with a quadratic knee around it.
class GainComputer {
public:
  // Threshold in dB.
  void setThresholdDb(float db) noexcept { threshold = db; }
  // Compression ratio; values below 1 (and NaN) are taken as 1, no compression.
  void setRatio(float newRatio) noexcept { ratio = newRatio >= 1.0f ? newRatio : 1.0f; }
  // Knee width in dB; negative values (and NaN) are taken as 0, a hard knee.
  void setKneeDb(float db) noexcept { knee = db >= 0.0f ? db : 0.0f; }

  // Static gain reduction in dB (0 or negative) for a level in dB.
  float computeGainReductionDb(float levelDb) const noexcept;

private:
  float threshold = -18.0f;
  float ratio = 4.0f;
  float knee = 6.0f;
};

} // namespace norva::dsp::dynamics
