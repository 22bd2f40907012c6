// The action and its noises: the knocks and thumps scheduled as pulses (PulseRings), the
// action's resonators (PianoAction) routed into the soundboard's knock inputs and the zones, the
// hammers' impact noise in the zones and the sustain pedal's noise on the sympathetic strings.
// The noises draw from one stream of their own, sample by sample, so that they do not depend
// on where the sections are cut.
#pragma once

#include "piano/action/PianoAction.h"
#include "piano/board/BoardData.h"
#include "piano/engine/PulseRings.h"
#include "piano/engine/SectionBlock.h"
#include "piano/engine/SectionBuses.h"
#include "piano/model/Keyboard.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace norva::piano {

// The noise stage of the engine. Every call but prepare runs on the audio thread.
class NoiseStage {
public:
  // What a section of the stage put on the buses.
  struct Rendered {
    bool pulses = false; // knock pulses were due: the knock, frame-knock and port rows hold them
    bool action = false; // the action sounded: the knock rows and the action pair hold it
    // True when the knock rows hold this section's knocks.
    bool knocks() const noexcept { return pulses || action; }
  };

  // Prepares the action and the pulse rings for the sample rate.
  void prepare(double sampleRate);
  // Silences every noise and pulse (the noises' stream goes on where it was).
  void reset() noexcept;

  // Level of the action noises (clamped to 0..4).
  void setActionNoise(float value) noexcept;
  // The model's output level: the noises keep their level whatever it is.
  void setOutputLevel(float level) noexcept { inverseOutputLevel = 1.0f / level; }

  // Key k (of MIDI note `note`) struck at hammer speed `speed` (m/s) with excitation scale
  // `scale`: its knocks on the zones and the frame, the action's key-down and the impact noise.
  void keyDown(std::size_t k, int note, double speed, double scale, const BoardData& data) noexcept;
  // Key k released at velocity `velocity` (0..1): the action's key-up and the damper's thump
  // (with any noise level), and the push of a damper `landing` on sounding strings. True when
  // anything was scheduled.
  bool keyUp(std::size_t k, float velocity, bool willDamp, bool landing,
             const BoardData& data) noexcept;
  // The sustain pedal moved from `from` to `to`: the pedal mechanism's noise when it counts as
  // pressed or as let go. True when it made a noise.
  bool pedalMoved(float from, float to, const BoardData& data) noexcept;

  // The knock memory fades over a section of `count` samples about to run (rendered or not).
  void startSection(std::size_t count) noexcept;
  // One section: the due pulses into the knock, frame-knock and port rows, the action's noise
  // into the action pair (written), the knock rows and the zones, the impact noise into the
  // zones.
  Rendered render(std::size_t count, SectionBuses& buses) noexcept;
  // Adds the pedal's noise on the strings to the first `count` samples of every row.
  void addPedalNoise(std::array<SectionBlock, kPorts>& strings, std::size_t count) noexcept;
  // Moves the pulse rings on by a section, whether or not pulses were due.
  void finishSection(std::size_t count) noexcept { pulses.advance(count); }

  // True when no pulse, action noise or impact noise is due.
  bool isQuiet() const noexcept;

private:
  // The noises' next pseudo-random value in [-1, 1).
  float random() noexcept;

  PianoAction action;
  PulseRings pulses;
  float actionNoise = 1.0f;
  float inverseOutputLevel = 1.0f;
  float knockEnergy = 0.0f;
  std::array<float, kZones> impactNoise{};
  float impactNoiseDecay = 0.0f;
  float stringNoise = 0.0f; // the pedal's noise on the strings
  float stringNoiseDecay = 0.0f;
  // sqrt(rate / 48 kHz): white noise drawn per sample keeps its level per hertz at any rate.
  double noiseScale = 1.0;
  // 48 kHz / rate: the action's sound, a signal, taken as knocks, which are impulses per sample.
  float actionKnockLevel = 0.0f;
  double sampleTime = 1.0 / 48000.0;
  std::uint32_t randomState = 0x9E3779B9u;
};

} // namespace norva::piano
