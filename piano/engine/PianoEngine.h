// The whole instrument up to the soundboard: keys, dampers and pedals, sympathetic strings,
// action noise, iron frame, knocks and the soundboard, rendered in sections of 8 signals. The
// engine handles notes, pedals and dampers and runs a section's stages in order: the keys
// (KeyStage), the noises (NoiseStage), the soundboard's string bank with the sympathetic
// strings (SympatheticStage) and the frame (FrameStage).
#pragma once

#include "dsp/Random.h"
#include "piano/board/Soundboard.h"
#include "piano/engine/DamperTiming.h"
#include "piano/engine/EngineActivity.h"
#include "piano/engine/EngineSettings.h"
#include "piano/engine/FrameStage.h"
#include "piano/engine/KeyModeLibrary.h"
#include "piano/engine/KeyStage.h"
#include "piano/engine/NoiseStage.h"
#include "piano/engine/Section.h"
#include "piano/engine/SectionBlock.h"
#include "piano/engine/SectionBuses.h"
#include "piano/engine/SympatheticStage.h"
#include "piano/model/Keyboard.h"
#include "piano/strings/PianoKey.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace norva::piano {

// The piano engine. Every call runs on the audio thread (or while processing is stopped).
class PianoEngine {
public:
  static constexpr std::int64_t kControlTick = 128; // samples between damper and glide moves

  // The eight signals of one section (Section.h), valid until the next renderSection.
  using Section = piano::Section;

  // An engine that plays the given boards (kept by the caller).
  explicit PianoEngine(const BoardSet& boards);

  // Prepares everything for a sample rate and rebuilds the current model.
  void prepare(double sampleRate);
  // Silences everything and puts the keys and dampers back to rest.
  void reset() noexcept;

  // Switches the instrument model (silences the keys).
  void setModel(ModelKind kind) noexcept;
  // The current model.
  ModelKind getModel() const noexcept { return model; }
  // The player's voicing; the sympathetic strings are rebuilt when their design changes.
  void setVoicing(const Voicing& newVoicing) noexcept;
  // The frequency every key is tuned to (index 0 is A0); the strings, the sympathetic strings
  // and the duplex segments follow. While a key sounds the new tuning waits, and it takes
  // over in the first section in which none does: strings retuned while they ring can grow
  // without bound.
  void setTuning(const KeyValues& frequencies) noexcept;
  // The frequencies the keys are tuned to.
  const KeyValues& getTuning() const noexcept { return tuning; }
  // Exponent of the velocity-to-hammer-speed curve.
  void setVelocityCurve(double curve) noexcept { velocityCurve = curve; }
  // Stereo width and listening position across the keyboard, both 0..1.
  void setStereoImage(float newWidth, float newPosition) noexcept;
  // Microphone distance (0 close, 1 far) and warmth (0..1), forwarded to the soundboard.
  void setPerspective(float distance, float warmth) noexcept;
  // Overall gain (the processor passes 1).
  void setOutputGain(float gain) noexcept { outputGain = 0.4f * gain; }
  // Touch dynamics: how strongly velocity differences are expanded (0.25..4).
  void setDynamics(float value) noexcept;
  // Level of the action noises (0..4).
  void setActionNoise(float value) noexcept;
  // Bass and treble string levels in dB.
  void setRegisterLevels(float bassDb, float trebleDb) noexcept {
    keys.setRegisterLevels(bassDb, trebleDb);
  }
  // Bass string level in dB (treble kept).
  void setBassLevel(float db) noexcept { setRegisterLevels(db, keys.trebleLevel()); }
  // Treble string level in dB (bass kept).
  void setTrebleLevel(float db) noexcept { setRegisterLevels(keys.bassLevel(), db); }

  // Takes the player's settings of a block through the setters above.
  void apply(const EngineSettings& settings) noexcept;

  // A key goes down (notes outside 21..108 are ignored; velocity 0..1).
  void noteOn(int note, float velocity) noexcept;
  // A key comes up (velocity 0..1).
  void noteOff(int note, float velocity) noexcept;
  // Sustain pedal position 0..1 (half pedalling is continuous).
  void setSustainPedal(float value) noexcept;
  // Sostenuto pedal: keys down when it is pressed keep their dampers up.
  void setSostenutoPedal(bool on) noexcept;
  // Soft pedal.
  void setUnaCorda(bool on) noexcept { unaCorda = on; }
  // Releases every key and pedal; the dampers fall at once, the strings are not cut.
  void allNotesOff() noexcept;

  // Renders one section of at most 256 samples.
  Section renderSection(std::size_t count) noexcept;
  // Samples (1..256) until the next change the engine times itself (a delayed damper
  // release; the next tick of its dampers and pitch glides while they move); a section
  // ending there lets the change happen at its exact sample.
  std::size_t samplesToNextChange() const noexcept;
  // True when a section would be silent and change nothing but the dampers' travel and the
  // timers: no key sounds or waits for its delayed release, no pulse, action noise or impact
  // noise is due, the soundboard stage has run out and the direct filters are at rest.
  bool isQuiet() const noexcept;
  // Passes a quiet section of at most 256 samples without rendering it: the state moves on
  // exactly as renderSection would move it (the caller takes the section as silence).
  void passQuiet(std::size_t count) noexcept;
  // A dry render without the instrument body: soundboard plus the zones, written into both.
  void render(std::span<float> left, std::span<float> right) noexcept;

  // The published activity.
  const EngineActivity& getActivity() const noexcept { return *activity; }
  // A key by note (clamped to 21..108).
  const PianoKey& getKey(int note) const noexcept;
  // The soundboard.
  const Soundboard& getSoundboard() const noexcept { return soundboard; }
  // The sympathetic strings.
  const SympatheticResonance& getSympathetic() const noexcept { return sympathetic.strings(); }
  // The keys' modes designed ahead of time.
  const KeyModeLibrary& getModeLibrary() const noexcept { return modeLibrary; }
  // Whether strokes take the modes designed ahead of time (the default) or always design
  // their own; both give the same samples.
  void useDesignedModes(bool use) noexcept { designedModes = use; }
  // Number of sounding keys.
  int countSoundingKeys() const noexcept;
  // Gain of the zone signals in a dry render: 1.2 / (pi * surface mass).
  float zoneDirectGain() const noexcept;
  // Samples the soundboard stage keeps running.
  int remainingTail() const noexcept { return tailSamples; }
  // Current damper engagement of a key index (1 = on the strings).
  double damperEngagementOf(int keyIndex) const noexcept {
    return dampers.engagement(static_cast<std::size_t>(keyIndex));
  }

  // Hammer speed in m/s for a velocity 0..1 and curve exponent: 7^(velocity^curve).
  static double hammerSpeedFor(float velocity, double curve) noexcept;

private:
  // The strokes' next pseudo-random value in [-1, 1).
  float jitter() noexcept { return dsp::nextUniform(jitterState); }

  void updatePanning() noexcept;
  // Rebuilds the sympathetic strings' notes; `keepVibration` for a revoicing or a retuning,
  // `duplex` to rebuild the duplex segments as well (a new model or tuning).
  void updateSympatheticNotes(bool keepVibration, bool duplex) noexcept;
  // The design the keys' modes are asked for.
  KeyModeLibrary::Design modeDesign() const noexcept { return {model, voicing, tuning}; }
  void finishRelease(std::size_t k, float velocity) noexcept;
  // Gives keys that read the mode library's set in place back to it (a sounding key copies its
  // modes; at most `most` of those), so that the library can take its newer set.
  void returnLentModes(std::size_t most) noexcept;
  void moveDampers(std::size_t count) noexcept;
  bool controlsBusy() const noexcept;
  void applyDamper(std::size_t k, double engagement, bool settled = true) noexcept;
  void applyEngagement(std::size_t k, double engagement, bool settled) noexcept;
  void updateDampers() noexcept;
  void publishActivity() noexcept;
  void extendTail(double seconds) noexcept;
  void advanceSection(std::size_t n) noexcept;
  void finishSection(std::size_t n) noexcept;
  const BoardData& board() const noexcept { return soundboard.data(); }

  std::unique_ptr<EngineActivity> activity;
  int publishCountdown = 0;
  DamperTiming dampers;
  Soundboard soundboard;
  BoardSet boardSet;
  KeyModeLibrary modeLibrary; // after the soundboard, whose couplings its worker reads
  bool designedModes = true;
  Voicing voicing;
  KeyValues tuning = equalFrequencies();
  KeyValues waitingTuning{}; // a tuning asked for while keys sounded
  bool tuningWaits = false;  // whether waitingTuning is still to be applied
  double velocityCurve = 1.0;
  double sampleTime = 1.0 / 48000.0;
  ModelKind model = ModelKind::smallGrand;
  float width = 0.7f;
  float position = 0.5f;
  float outputGain = 0.4f;
  std::array<float, 2> perspective{0.35f, 0.5f};
  bool unaCorda = false;

  // The stages of a section, in the order they run.
  KeyStage keys;
  NoiseStage noises;
  SympatheticStage sympathetic;
  FrameStage frame;
  SectionBuses buses;

  std::array<float, kZones> zoneGain{};
  int tailSamples = 0;
  std::array<float, kKeys> damperSoftness{};
  std::array<float, kKeys> damperReference{};
  float outputLevel = 1.0f;
  float inverseOutputLevel = 1.0f;
  float dynamics = 1.0f;
  // The strokes' own stream (hammer speed and hardness), apart from the noises' so that the
  // draws of a stroke do not depend on how many samples of noise came before it, which vary
  // with the rate.
  std::uint32_t jitterState = 0x9E3779B9u;
  double sampleRate = 48000.0;
  std::int64_t clock = 0;           // samples rendered since prepare
  std::int64_t controlledUntil = 0; // dampers and glides are moved up to this sample
  bool prepared = false;
};

} // namespace norva::piano
