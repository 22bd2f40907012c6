// One of the engine's 88 voices: a key's strings, hammer and longitudinal vibration.
#pragma once

#include "dsp/filters/OnePole.h"
#include "piano/strings/Hammer.h"
#include "piano/strings/PianoChorus.h"

#include <array>
#include <complex>
#include <span>

namespace norva::piano {

// A key of the piano: struck by its hammer, damped by its damper, rendered as bridge force.
class PianoKey {
public:
  // Prepares the strings for the sample rate and silences the key.
  void prepare(double sampleRate);
  // Silences the key.
  void reset() noexcept;
  // Installs a new note design; the next stroke rebuilds the modes.
  void setNote(const NoteParameters& note) noexcept;
  // Tunes the key's strings to a new design of the same key without cutting their vibration:
  // a sounding key rings on as it is and takes the new pitch at its next stroke, a silent one
  // at its next stroke too.
  void retune(const NoteParameters& note) noexcept;
  // One bridge coupling per partial (owned by the soundboard, kept alive while referenced).
  void setBridgeCoupling(std::span<const std::complex<float>> coupling) noexcept;
  // One output level per partial (owned by the engine).
  void setPartialLevels(std::span<const float> levels) noexcept;
  // Strength of the longitudinal (phantom partial) vibration, from the board data.
  void setLongitudinalCoupling(double coupling) noexcept;

  // The key's note design.
  const NoteParameters& getNote() const noexcept { return note; }
  // The key's hammer.
  const Hammer& getHammer() const noexcept { return hammer; }
  // The strings' current pitch glide.
  double currentGlide() const noexcept { return chorus.currentGlide(); }
  // The strings (for inspection).
  const PianoChorus& getChorus() const noexcept { return chorus; }

  // Strikes the key; a sounding key keeps its vibration and the stroke adds to it. A silent
  // key takes `designed` as its modes when given (they must be what designModes gives for this
  // key's note, coupling and levels, the stroke's voicing and the prepared rate), else it
  // designs them itself. With `inPlace` it reads `designed` where it is instead of copying it
  // (it must then stay unchanged until keepModes); returns whether it now does.
  bool strike(const Strike& stroke, const KeyModes* designed = nullptr,
              bool inPlace = false) noexcept;
  // Stops reading designed modes in place: a sounding key copies them, a silent key forgets
  // them (its next stroke takes its modes anew).
  void keepModes() noexcept;
  // Designs the modes a silent key of this note takes at a stroke with this voicing.
  static void designModes(KeyModes& modes, double sampleRate, const NoteParameters& note,
                          const Voicing& voicing,
                          std::span<const std::complex<float>> bridgeCoupling,
                          std::span<const float> partialLevels) noexcept;
  // Damper engagement 0 (off) .. 1 (on the strings); applies only while sounding. Small
  // steps are gathered unless the damper has `settled` at the end of its travel.
  void setDamperEngagement(double engagement, bool settled = false) noexcept;
  // Adds one block of the key's bridge force into the span.
  // With `followGlide` the pitch glide first follows the vibration over the block; an engine
  // that moves the glide on its own clock passes false and calls followGlide.
  void render(std::span<float> output, bool followGlide = true) noexcept;
  // The strings' part of render (the glide kept where it is): adds the block's bridge force
  // without the longitudinal vibration, which addLongitudinal adds for several keys at once.
  void renderStrings(std::span<float> output) noexcept;
  // Adds the longitudinal vibration of each key to the block its renderStrings just filled
  // (keys[i] to blocks[i]; the blocks of one call are of one length), four keys side by side.
  static void addLongitudinal(std::span<PianoKey* const> keys,
                              std::span<const std::span<float>> blocks) noexcept;
  // Moves the pitch glide on by `samples` of vibration (while sounding).
  void followGlide(std::size_t samples) noexcept;
  // Whether the strings' pitch glide is in force (or about to be).
  bool isGliding() const noexcept { return sounding && chorus.isGliding(); }
  // Renders and returns one sample.
  float render() noexcept;
  // The strings' energy while sounding, else 0.
  float energy() const noexcept { return sounding ? chorus.energy() : 0.0f; }
  // True from a stroke until the key has died away.
  bool isSounding() const noexcept { return sounding; }
  // Stops the key when it has died away and no hammer is in flight.
  void releaseIfSilent() noexcept;

private:
  void updateLongitudinal() noexcept;
  bool longitudinalDue(std::span<const float> block) noexcept;
  static void addLongitudinalLanes(const std::array<PianoKey*, 4>& keys,
                                   const std::array<float*, 4>& blocks, std::size_t lanes,
                                   std::size_t count) noexcept;
  void clearLongitudinal() noexcept;

  NoteParameters note;
  std::span<const std::complex<float>> bridgeCoupling;
  std::span<const float> partialLevels;
  PianoChorus chorus;
  Hammer hammer;
  float strikeScale = 1.0f;
  int contactSubsteps = 1; // hammer and string steps per sample while they touch
  double sampleTime = 1.0 / 48000.0;
  bool sounding = false;
  bool configured = false;
  double longitudinalCoupling = 0.0;

  // Longitudinal model: the squared transverse motion drives resonances at f_L and 2 f_L.
  float nonlinearGain = 0.0f;
  float inputSmoothing = 0.0f;
  dsp::filters::OnePoleState inputState;
  float meanSmoothing = 0.0f;
  dsp::filters::OnePoleState meanState;
  struct Resonator {
    float poleRe = 0.0f, poleIm = 0.0f, gain = 0.0f, stateRe = 0.0f, stateIm = 0.0f;
  };
  Resonator longitudinal1, longitudinal2;
};

} // namespace norva::piano
