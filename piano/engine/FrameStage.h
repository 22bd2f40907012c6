// The iron frame: a bank of its modes driven by the strings' forces at the bridge ports and by
// the knock pulses on it. Its sound joins the soundboard pair together with a share of the
// action's noise, which finishes that pair for the section.
#pragma once

#include "dsp/modal/ModalBank.h"
#include "piano/board/BoardData.h"
#include "piano/engine/SectionBlock.h"
#include "piano/engine/SectionBuses.h"

#include <cstddef>

namespace norva::piano {

// The frame stage of the engine. Every call but prepare runs on the audio thread.
class FrameStage {
public:
  // Most modes of the frame.
  static constexpr std::size_t kMaxModes = 16;

  // Sizes the modal bank for the sample rate.
  void prepare(double sampleRate);
  // Silences the frame and clears its peak.
  void reset() noexcept;
  // Takes the frame's modes and output gain from the board (silences the frame).
  void setBoard(const BoardData& data) noexcept;

  // One section of `count` samples: the frame is driven by the sum of the port forces times
  // `inverseOutputLevel`, plus the frame knock when `knocked`; then each side of the soundboard
  // pair becomes (board + frame + share of the action's noise) * `gain`.
  void render(std::size_t count, SectionBuses& buses, bool knocked, float inverseOutputLevel,
              float gain) noexcept;

  // Largest frame output since the last call.
  float takePeak() noexcept;

private:
  dsp::modal::ModalBank frame;
  float frameGain = 1.0f;
  float peak = 0.0f;
  SectionBlock drive{}, output{}; // the frame's force and response of a section
};

} // namespace norva::piano
