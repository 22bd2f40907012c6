// The direct sound of the strings, as the microphones hear it before the soundboard: every
// key panned by its place on the keyboard against the listening position, then a 20 Hz
// high-pass on each channel.
#pragma once

#include "dsp/filters/OnePole.h"
#include "piano/engine/SectionBlock.h"
#include "piano/model/Keyboard.h"

#include <array>
#include <cstddef>

namespace norva::piano {

// Panning and high-pass of the direct string sound. Every call but prepare runs on the
// audio thread.
class DirectPath {
public:
  // Level of a key's string motion in the direct sound, against its bridge force.
  static constexpr float kLevel = 0.012f;

  // Designs the high-pass for the sample rate and clears it.
  void prepare(double sampleRate) noexcept;
  // Clears the high-pass.
  void reset() noexcept { filters.fill({}); }
  // Pans the keys for a stereo width and a listening position across the keyboard (0..1).
  void setImage(float width, float position) noexcept;
  // Left and right gain of a key index (farther keys sound softer).
  float leftGain(std::size_t key) const noexcept { return panLeft[key]; }
  float rightGain(std::size_t key) const noexcept { return panRight[key]; }
  // High-passes the first `count` samples of both channels in place and scales them by `gain`.
  void process(SectionBlock& left, SectionBlock& right, std::size_t count, float gain) noexcept;
  // True when both high-passes hold no state.
  bool atRest() const noexcept { return filters[0].atRest() && filters[1].atRest(); }

private:
  std::array<float, kKeys> panLeft{}, panRight{};
  std::array<dsp::filters::OnePoleState, 2> filters{}; // left, right
  float highPass = 0.0f;                               // gain coefficient of the high-pass
};

} // namespace norva::piano
