#include "piano/model/Tuning.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

namespace {

// Key 69 (A4) and the first key of the octave whose place the stretch keeps (A#3).
constexpr int kA4 = 69;
constexpr int kFirstKeptNote = 58;
// Below this key (C3) the aural stretch matches 6:3 octaves instead of 4:2.
constexpr int kFirstFourTwoNote = 48;
// Rounds of the fixed point between a key's frequency and its string's stiffness.
constexpr int kStiffnessRounds = 4;

// partialFrequency(f, B, n) / f.
double partialRatio(double B, int n) noexcept {
  return partialFrequency(1.0, B, n);
}

} // namespace

KeyValues keyFrequencies(double concertPitch, const KeyValues& offsets) noexcept {
  KeyValues frequencies{};
  for (std::size_t k = 0; k < kKeys; ++k) {
    const double note = noteOfKey(k);
    const double offset = std::clamp(offsets[k], -kMostKeyOffset, kMostKeyOffset);
    // The same expression as computeNote's when the offset is zero (x + 0.0 is x).
    frequencies[k] = concertPitch * std::pow(2.0, (note - 69.0) / 12.0 + offset / 1200.0);
  }
  return frequencies;
}

KeyValues temperedOffsets(Temperament temperament, int key) noexcept {
  const PitchClassCents byClass = temperamentOffsets(temperament, key);
  KeyValues offsets{};
  for (std::size_t k = 0; k < kKeys; ++k)
    offsets[k] = byClass[static_cast<std::size_t>(noteOfKey(k) % 12)];
  return offsets;
}

KeyValues scaleOffsets(const KeyMapping& scale, double concertPitch,
                       const KeyValues& fallback) noexcept {
  // The reference note's place against equal temperament at the concert pitch.
  const double reference = scale.referenceFrequency > 0.0
                               ? 1200.0 * std::log2(scale.referenceFrequency / concertPitch)
                               : 100.0 * static_cast<double>(scale.referenceNote - kA4);
  KeyValues offsets = fallback;
  for (std::size_t k = 0; k < kKeys; ++k) {
    const int note = noteOfKey(k);
    const double cents = scale.centsFromReference[static_cast<std::size_t>(note)];
    if (std::isfinite(cents))
      offsets[k] = reference + cents - 100.0 * static_cast<double>(note - kA4);
  }
  return offsets;
}

KeyValues auralStretch(const ScaleDesign& design, double inharmonicityFactor,
                       double concertPitch) noexcept {
  KeyValues equal{}, stiffness{}, frequency{};
  for (std::size_t k = 0; k < kKeys; ++k) {
    const NoteParameters note = computeNote(design, noteOfKey(k), 440.0);
    equal[k] = concertPitch * std::pow(2.0, (noteOfKey(k) - 69.0) / 12.0);
    // B scales with the inverse of the tension, which grows with the frequency squared.
    stiffness[k] = note.inharmonicity * inharmonicityFactor * note.frequency * note.frequency;
  }
  const auto stiffnessAt = [&](std::size_t k, double f) { return stiffness[k] / (f * f); };
  const auto index = [](int note) { return static_cast<std::size_t>(note - kLowestNote); };
  for (int note = kFirstKeptNote; note <= kA4; ++note)
    frequency[index(note)] = equal[index(note)];
  // Upwards: the key's 2nd partial on the 4th of the key an octave below.
  for (int note = kA4 + 1; note <= kHighestNote; ++note) {
    const std::size_t k = index(note), lower = index(note - 12);
    const double target = frequency[lower] * partialRatio(stiffnessAt(lower, frequency[lower]), 4);
    double f = equal[k];
    for (int round = 0; round < kStiffnessRounds; ++round)
      f = target / partialRatio(stiffnessAt(k, f), 2);
    frequency[k] = f;
  }
  // Downwards: 4:2 down to C3, then the key's 6th partial on the 3rd of the key above.
  for (int note = kFirstKeptNote - 1; note >= kLowestNote; --note) {
    const std::size_t k = index(note), upper = index(note + 12);
    const bool sixThree = note < kFirstFourTwoNote;
    const int upperPartial = sixThree ? 3 : 2, lowerPartial = sixThree ? 6 : 4;
    const double target =
        frequency[upper] * partialRatio(stiffnessAt(upper, frequency[upper]), upperPartial);
    double f = equal[k];
    for (int round = 0; round < kStiffnessRounds; ++round)
      f = target / partialRatio(stiffnessAt(k, f), lowerPartial);
    frequency[k] = f;
  }
  KeyValues cents{};
  for (std::size_t k = 0; k < kKeys; ++k)
    cents[k] = 1200.0 * std::log2(frequency[k] / equal[k]);
  return cents;
}

NoteParameters tuneNote(const NoteParameters& designed, double frequency) noexcept {
  if (frequency == designed.frequency || !(frequency > 0.0))
    return designed;
  NoteParameters p = designed;
  const double ratio = frequency / designed.frequency;
  p.frequency = frequency;
  p.tension = designed.tension * ratio * ratio;
  p.inharmonicity = designed.inharmonicity / (ratio * ratio);
  p.partialCount = audiblePartials(frequency, p.inharmonicity);
  return p;
}

NoteParameters computeTunedNote(const ScaleDesign& design, int note, double frequency) noexcept {
  return tuneNote(computeNote(design, note, 440.0), frequency);
}

} // namespace norva::piano
