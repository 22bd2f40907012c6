// The 88 keys and how their sound leaves them: each sounding key renders its strings' force on
// the bridge, eight keys side by side, and the force goes to the direct sound (panned by the
// key's place), to the zones (by the board's zone weights) and, high-passed twice below the
// fundamental, to the two bridge ports of the key, all scaled by the register levels.
#pragma once

#include "dsp/filters/OnePole.h"
#include "piano/board/Soundboard.h"
#include "piano/engine/DirectPath.h"
#include "piano/engine/KeyLanes.h"
#include "piano/engine/SectionBuses.h"
#include "piano/model/Keyboard.h"
#include "piano/model/PianoModel.h"
#include "piano/model/Tuning.h"
#include "piano/strings/PianoKey.h"

#include <array>
#include <cstddef>
#include <span>

namespace norva::piano {

// The key stage of the engine. Every call but prepare runs on the audio thread.
class KeyStage {
public:
  KeyStage() noexcept { registerGain.fill(1.0f); }

  // Prepares every key and the direct path for the sample rate.
  void prepare(double sampleRate);
  // Silences every key and clears the high-passes, the direct path and the peaks.
  void reset() noexcept;
  // Builds every key from the scale design and the board, tuned to `frequencies` (the keys
  // fall silent).
  void setModel(const ScaleDesign& design, const Soundboard& board,
                const KeyValues& frequencies = equalFrequencies()) noexcept;
  // Tunes every key of the scale design to `frequencies` (sounding keys ring on; each takes
  // its new pitch at its next stroke).
  void retune(const ScaleDesign& design, const KeyValues& frequencies) noexcept;
  // Pans the direct sound for a stereo width and a listening position (0..1).
  void setImage(float width, float position) noexcept { direct.setImage(width, position); }
  // Bass and treble string levels in dB.
  void setRegisterLevels(float bassDb, float trebleDb) noexcept;
  // The bass string level in dB.
  float bassLevel() const noexcept { return bass; }
  // The treble string level in dB.
  float trebleLevel() const noexcept { return treble; }

  // Key k (key index).
  PianoKey& operator[](std::size_t k) noexcept { return keys[k]; }
  const PianoKey& operator[](std::size_t k) const noexcept { return keys[k]; }
  // Moves every key's pitch glide on by `count` samples.
  void followGlides(std::size_t count) noexcept;
  // Number of sounding keys.
  int countSounding() const noexcept;

  // One section of `count` samples: writes the sounding keys' sound over the port rows, the
  // zones and the direct pair. True when any key sounded.
  bool render(std::size_t count, SectionBuses& buses, const BoardData& data) noexcept;
  // Keys that fell silent in the last render.
  std::span<const std::size_t> fellSilent() const noexcept { return {silent.data(), silentCount}; }
  // High-passes the first `count` samples of the direct pair and scales them by `gain`.
  void finishDirect(std::size_t count, SectionBuses& buses, float gain) noexcept {
    direct.process(buses.directLeft, buses.directRight, count, gain);
  }
  // True when the direct path's high-passes hold no state.
  bool directAtRest() const noexcept { return direct.atRest(); }
  // Key k's peak force since the last call while it sounds (0 when silent); starts a new peak.
  float takePeak(std::size_t k) noexcept;

private:
  // Renders the first `size` keys of `batch` side by side and mixes them in order.
  void mixKeys(const std::array<std::size_t, KeyLanes::kWidth>& batch, std::size_t size,
               std::size_t n, SectionBuses& buses, const BoardData& data) noexcept;

  std::array<PianoKey, kKeys> keys;
  KeyLanes lanes;
  DirectPath direct;
  double sampleTime = 1.0 / 48000.0;
  std::array<std::array<float, PianoChorus::kMaxPartials>, kKeys> partialLevels{};
  std::array<float, kKeys> modalLevel{}, zoneLevel{};
  std::array<KeyLanes::HighPass, kKeys> highPass{};
  std::array<float, kKeys> highPassCoefficient{};
  std::array<float, kKeys> registerGain{};
  float bass = 0.0f;
  float treble = 0.0f;
  bool registerGainsValid = false;
  std::array<float, kKeys> peak{};
  std::array<std::size_t, kKeys> silent{};
  std::size_t silentCount = 0;
};

} // namespace norva::piano
