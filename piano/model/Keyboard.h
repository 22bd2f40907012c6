// The facts of the keyboard every part of the instrument shares: its keys, the soundboard's
// ports and radiation zones the keys drive, and the longest section the engine renders.
#pragma once

#include <algorithm>
#include <cstddef>

namespace norva::piano {

// MIDI note of the lowest key (A0) and of the highest (C8).
inline constexpr int kLowestNote = 21;
inline constexpr int kHighestNote = 108;
// Keys of the keyboard; key index k = note - 21.
inline constexpr std::size_t kKeys = kHighestNote - kLowestNote + 1;
// Bridge ports through which the strings drive the soundboard.
inline constexpr std::size_t kPorts = 12;
// Radiation zones of the instrument along the keyboard.
inline constexpr std::size_t kZones = 4;
// Longest section the engine renders at once, samples (the size of every section buffer).
inline constexpr std::size_t kMaxSection = 256;
// The sample rate the instrument's noises and delays are laid out at, Hz: noise drawn a sample
// at a time and the arrival of sound in whole samples at this rate, and the same in time at
// every other rate, so that every rate sounds the same.
inline constexpr double kReferenceRate = 48000.0;

static_assert(kKeys == 88);

// Whether a MIDI note is one of the keys.
constexpr bool isKeyNote(int note) noexcept {
  return note >= kLowestNote && note <= kHighestNote;
}

// The key index of a MIDI note, clamped to the keyboard.
constexpr std::size_t keyIndexOf(int note) noexcept {
  return static_cast<std::size_t>(std::clamp(note, kLowestNote, kHighestNote) - kLowestNote);
}

// The MIDI note of a key index.
constexpr int noteOfKey(std::size_t key) noexcept {
  return static_cast<int>(key) + kLowestNote;
}

} // namespace norva::piano
