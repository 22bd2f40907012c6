// A feed-forward peak compressor: static curve, attack/release smoothing and make-up gain.
#pragma once

#include "dsp/dynamics/EnvelopeFollower.h"
#include "dsp/dynamics/GainComputer.h"

#include <span>

namespace norva::dsp::dynamics {

// Compresses a mono signal or a stereo pair (linked: both channels get the same gain, driven
// by the louder one). Runs on the audio thread; no allocation.
class Compressor {
public:
  // Prepares the follower for a sample rate and resets.
  void prepare(double sampleRate) noexcept;
  // Clears the follower and the last gain reduction.
  void reset() noexcept;

  // Threshold in dB.
  void setThresholdDb(float db) noexcept { computer.setThresholdDb(db); }
  // Ratio (below 1 means no compression).
  void setRatio(float ratio) noexcept { computer.setRatio(ratio); }
  // Knee width in dB (negative means a hard knee).
  void setKneeDb(float db) noexcept { computer.setKneeDb(db); }
  // Attack time in ms.
  void setAttackMs(double ms) noexcept { follower.setAttackMs(ms); }
  // Release time in ms.
  void setReleaseMs(double ms) noexcept { follower.setReleaseMs(ms); }
  // Make-up gain in dB; -100 dB or less silences the output.
  void setMakeupGainDb(float db) noexcept;

  // Compresses a stereo pair in place (spans of equal length; the shorter length is used).
  void process(std::span<float> left, std::span<float> right) noexcept;
  // Compresses a mono signal in place.
  void process(std::span<float> mono) noexcept;

  // Whether silence leaves the compressor as it is: no gain reduction held, and none for a
  // silent input at the current settings.
  bool restsAtSilence() const noexcept;
  // Gain reduction after the latest block, dB (0 or negative).
  float getCurrentGainReductionDb() const noexcept { return lastGainReduction; }
  // Linear make-up gain.
  float getMakeupGain() const noexcept { return makeup; }

private:
  // Gain (make-up included) for one sample whose peak magnitude is `peak`.
  float gainFor(float peak) noexcept;

  GainComputer computer;
  EnvelopeFollower follower;
  float makeup = 1.0f;
  float lastGainReduction = 0.0f;
};

} // namespace norva::dsp::dynamics
