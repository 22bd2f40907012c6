// The tuning of the keys: concert pitch, temperament, a scale, the aural tuner's stretch, and
// how a key's string is designed for the frequency it is tuned to.
#pragma once

#include "piano/model/Keyboard.h"
#include "piano/model/PianoModel.h"
#include "piano/model/ScalaScale.h"
#include "piano/model/Temperament.h"

#include <array>

namespace norva::piano {

// The octave stretch the keys are tuned with.
enum class Stretch : int {
  none,  // octaves of pure 2:1 fundamentals
  aural, // the octaves an aural tuner sets on this instrument's strings
};

// Number of stretch choices.
inline constexpr int kStretchCount = 2;

// The English display names of the stretch choices.
inline constexpr std::array<const char*, kStretchCount> kStretchNames = {"None", "Aural"};

// Concert pitch range, Hz: the frequency of A4 (key 69).
inline constexpr double kLowestConcertPitch = 380.0;
inline constexpr double kHighestConcertPitch = 480.0;

// A key's tuning may lie at most this far from its equal-tempered place, cents: the strings'
// tension then stays within a quarter and four times their design tension.
inline constexpr double kMostKeyOffset = 1200.0;

// One value per key (index 0 is A0).
using KeyValues = std::array<double, kKeys>;

// The player's choice of tuning.
struct TuningChoice {
  double concertPitch = 440.0; // Hz, A4
  Temperament temperament = Temperament::equal;
  int key = 0; // the key the temperament is built on, 0 = C .. 11 = B
  Stretch stretch = Stretch::none;
  bool operator==(const TuningChoice&) const = default;
};

// The frequency of every key tuned `offsets` cents away from equal temperament at
// `concertPitch`: concertPitch * 2^((note - 69) / 12 + offset / 1200). With no offsets at
// 440 Hz these are exactly the frequencies computeNote gives.
KeyValues keyFrequencies(double concertPitch, const KeyValues& offsets) noexcept;

// The frequencies of equal temperament at 440 Hz, exactly those of computeNote.
inline KeyValues equalFrequencies() noexcept {
  return keyFrequencies(440.0, KeyValues{});
}

// The temperament's offsets from equal temperament, cents, on every key.
KeyValues temperedOffsets(Temperament temperament, int key) noexcept;

// A scale's offsets from equal temperament at `concertPitch`, cents, on every key; keys the
// scale leaves out keep their `fallback` offset.
KeyValues scaleOffsets(const KeyMapping& scale, double concertPitch,
                       const KeyValues& fallback) noexcept;

// The octave stretch an aural tuner gives the strings of `design` (their inharmonicity
// multiplied by `inharmonicityFactor`, as the voicing does), in cents from equal temperament
// at `concertPitch` per key. The octave A#3..A4 keeps its place; every octave above it is
// tuned beatless as a 4:2 octave (the upper key's 2nd partial on the lower key's 4th), every
// octave below it down to C3 as a 4:2 octave too, and below C3 as a 6:3 octave (the lower
// key's 6th partial on the upper key's 3rd), where a tuner listens to the bass.
KeyValues auralStretch(const ScaleDesign& design, double inharmonicityFactor,
                       double concertPitch) noexcept;

// A key's string designed for `frequency`: the string keeps its length, wire and hammer, and
// takes the tension that tunes it there (as a tuner's pin does); the stiffness coefficient
// falls as the tension rises and the partials below 18 kHz are counted again. The design
// comes back unchanged when `frequency` is its own.
NoteParameters tuneNote(const NoteParameters& designed, double frequency) noexcept;

// The note design of `note` at `frequency`: computeNote at 440 Hz, tuned.
NoteParameters computeTunedNote(const ScaleDesign& design, int note, double frequency) noexcept;

} // namespace norva::piano
