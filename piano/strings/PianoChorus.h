// The unison strings of one key as coupled complex modal resonators.
#pragma once

#include "dsp/AlignedBuffer.h"
#include "piano/model/PianoModel.h"
#include "piano/strings/KeyModes.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norva::piano {

// For every partial one mode per string (the strings coupled through a common bridge
// admittance, giving beating and double decay) plus a companion mode slightly above it.
// Input is the hammer force; output is the transverse force on the bridge; the tap is the
// string displacement under the hammer.
class PianoChorus {
public:
  // Most partials built per key.
  static constexpr std::size_t kMaxPartials = KeyModes::kMaxPartials;
  // Most modes: three strings and one companion per partial.
  static constexpr std::size_t kMaxModes = KeyModes::kMaxModes;
  // Samples over which the glide's smoothing moves 15 % of the way to its target.
  static constexpr std::size_t kGlideBlock = 256;
  // Most sub-steps a sample can be split into while the hammer touches the strings.
  static constexpr int kMaxSubsteps = 32;

  // Allocates every array at capacity.
  void prepare(double sampleRate);
  // Silences the strings and ends any strike.
  void reset() noexcept;
  // Builds all modes of one note (coupling and levels may be shorter than the partial list).
  void configure(const NoteParameters& note, const Voicing& voicing,
                 std::span<const double> detuneCents,
                 std::span<const std::complex<float>> bridgeCoupling,
                 std::span<const float> partialLevels) noexcept;
  // Installs modes designed ahead of time for this sample rate: the same as configure with
  // the design's inputs, without designing anything.
  void install(const KeyModes& designed) noexcept;
  // Like install, but reads `designed` where it is instead of copying it: it must stay
  // unchanged until keepModes, prepare or the next configure or install.
  void readInPlace(const KeyModes& designed) noexcept;
  // Stops reading a design in place: copies it with `copy` (strings that sound on), else
  // forgets it (silent strings, which install again at their next stroke).
  void keepModes(bool copy) noexcept;
  // Whether the strings read their design in place.
  bool readsInPlace() const noexcept { return lent != nullptr; }
  // Sets how many strings the hammer strikes (clamped to 1..stringCount).
  void setStruckStrings(int count) noexcept;
  // Recomputes input and tap weights for the struck strings.
  void updateGains() noexcept;
  // Recomputes one mode's discrete pole from its continuous pole and the damper.
  void updatePole(std::size_t index) noexcept;
  // Sets the damper engagement 0..1; changes below 0.005 are ignored unless the damper has
  // `settled` (reached the end of its travel), which is always applied exactly.
  void setDamperEngagement(double engagement, bool settled = false) noexcept;
  // Once per block of `samples` samples: follows the vibration amplitude with the
  // tension-modulation pitch glide (smoothed per sample, not per block).
  void updateGlide(std::size_t samples = kGlideBlock) noexcept;
  // The applied glide (relative frequency raise).
  double currentGlide() const noexcept { return glide; }
  // Whether the glide is in force or about to be (its smoothed value is near the threshold).
  bool isGliding() const noexcept { return glide != 0.0 || glideSmoothed >= 3e-5; }
  // Starts a stroke: the hammer will see only the displacement this stroke causes.
  void beginStrike() noexcept;
  // Ends the stroke.
  void endStrike() noexcept { striking = false; }
  // One sample; returns the bridge force and stores the tap.
  float advance() noexcept;
  // Splits the sample into `count` steps (1..kMaxSubsteps) for advanceSubstep, from the
  // current poles (nothing to do when they and the count are those of the last call).
  void setSubsteps(int count) noexcept;
  // One of the sample's sub-steps: like advance with the pole's `count`-th root. The input
  // weights stay those of a whole sample, so a sub-step's force is divided by the count.
  // Without `readOutput` only the tap is read (a sub-step before the sample's last) and 0 is
  // returned.
  float advanceSubstep(bool readOutput = true) noexcept;
  // excite(force), then advance() (or advanceSubstep(readOutput) with `substep`): the same
  // numbers, in one sweep over the modes where the CPU allows.
  float exciteAndAdvance(float force, bool substep, bool readOutput = true) noexcept;
  // Whether steps may sweep the modes once (on after prepare where the CPU allows; off takes
  // the two passes of the modal kernel, the reference the fused sweep is checked against).
  void useFusedSteps(bool on) noexcept;
  // The string displacement under the hammer, metres.
  float tap() const noexcept { return lastTap; }
  // Adds force * input weight to every mode.
  void excite(float force) noexcept;
  // Free ringing over the span, adding the bridge force into it.
  void renderBlock(std::span<float> output) noexcept;
  // Weighted vibration energy (0 when silent).
  float energy() const noexcept;
  // Exactly energy() < threshold, mostly decided by a quicker sum (see the definition).
  bool quieterThan(float threshold) const noexcept;

  // Modes in use.
  std::size_t size() const noexcept { return modeCount; }
  // Unison strings of the configured key.
  int strings() const noexcept { return stringCount; }
  // Strings the hammer strikes.
  int struckStrings() const noexcept { return struckCount; }
  // Continuous-time pole of mode j (decay <= 0, angular frequency rad/s), without damper.
  std::complex<double> pole(std::size_t j) const noexcept { return design().poles[j]; }
  // Per-sample pole of mode j as used now.
  std::complex<float> currentPole(std::size_t j) const noexcept { return {poleRe[j], poleIm[j]}; }
  // Per-sample pole of mode j before the glide.
  std::complex<float> basePole(std::size_t j) const noexcept { return {baseRe[j], baseIm[j]}; }
  // 0-based partial index of mode j.
  int partialOf(std::size_t j) const noexcept { return design().partialIndex[j]; }
  // True for the companion mode of a partial.
  bool isCompanion(std::size_t j) const noexcept { return design().companion[j] != 0; }
  // Output weights of mode j: (applied to the real part, applied to the imaginary part).
  std::complex<float> outputWeight(std::size_t j) const noexcept {
    return {design().outputRe[j], design().outputIm[j]};
  }
  // Complex input weight of mode j.
  std::complex<float> input(std::size_t j) const noexcept { return {inputRe[j], inputIm[j]}; }
  // Current damper engagement.
  double damperEngagementValue() const noexcept { return damperEngagement; }

private:
  float advanceWith(const float* re, const float* im, bool readOutput) noexcept;
  float fusedStep(const float* re, const float* im, bool push, float force,
                  bool readOutput) noexcept;
  // Whether a step sweeps the modes once: where the CPU allows, unless a stroke on sounding
  // strings rings its copy of the state too.
  bool sweepsOnce() const noexcept { return fused && (!striking || strikeOnRest); }
  void takeModes(std::size_t previousCount) noexcept;

  double sampleTime = 1.0 / 48000.0;
  std::size_t modeCount = 0;
  std::size_t paddedCount = 0;
  int stringCount = 1;
  int struckCount = 1;
  double damperEngagement = -1.0;

  // The design in use: the strings' own copy, or one read in place.
  const KeyModes& design() const noexcept { return lent != nullptr ? *lent : ownModes; }

  dsp::AlignedBlock storage; // every array below and those of ownModes
  KeyModes ownModes;
  const KeyModes* lent = nullptr;
  dsp::AlignedBuffer<float> poleRe, poleIm, baseRe, baseIm;
  dsp::AlignedBuffer<double> turnRe, turnIm; // e^(i w T) of each mode, once a damper moves
  bool turnsKnown = false;
  double glide = 0.0;
  double glideSmoothed = 0.0;
  dsp::AlignedBuffer<float> stateRe, stateIm, strikeRe, strikeIm;
  bool striking = false;
  bool strikeOnRest = false; // the stroke met strings at rest: its copy of the state is zero
  dsp::AlignedBuffer<float> inputRe, inputIm, tapIm, tapRe; // for the strings struck
  dsp::AlignedBuffer<float> scratch;                        // 64 samples x 8 lanes
  dsp::AlignedBuffer<std::uint8_t> groupSilent;
  float lastTap = 0.0f;
  dsp::AlignedBuffer<float> subRe, subIm; // per-sub-step poles
  int substepCount = 0;                   // the root subRe, subIm were taken with
  bool substepsCurrent = false;           // false once the poles have moved since
  bool fused = false;                     // the contact steps in one sweep (contact::step)
  // Free ringing's tables of the poles' powers (dsp::modal::PowerTable) per group, and which
  // groups' tables follow the current poles.
  dsp::AlignedBuffer<float> powers;
  dsp::AlignedBuffer<std::uint8_t> tabled;
  bool powersCurrent = false; // false once the poles have moved since the tables were checked
};

} // namespace norva::piano
