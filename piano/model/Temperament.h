// The historical temperaments the instrument can be tuned in: their published offsets and
// their construction from tempered fifths.
#pragma once

#include <array>
#include <cstddef>

namespace norva::piano {

// A temperament of the twelve pitch classes.
enum class Temperament : int {
  equal,
  werckmeister3,
  kirnberger3,
  vallotti,
  young1799,
  quarterCommaMeantone,
  pythagorean,
  just,
};

// Number of temperaments.
inline constexpr int kTemperamentCount = 8;

// Cents of each pitch class above the tonic (index 0 is the tonic, 1 the semitone above...).
using PitchClassCents = std::array<double, 12>;

// The English display names of the temperaments, in the enumeration's order.
inline constexpr std::array<const char*, kTemperamentCount> kTemperamentNames = {
    "Equal",        "Werckmeister III",       "Kirnberger III", "Vallotti",
    "Young (1799)", "Quarter-comma meantone", "Pythagorean",    "Just intonation"};

// The names of the keys a temperament is built on, C to B.
inline constexpr std::array<const char*, 12> kKeyNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                          "F#", "G",  "G#", "A",  "A#", "B"};

// The temperament of a parameter value (clamped to the list).
Temperament temperamentOfValue(float value) noexcept;

// The published table of a temperament built on C: cents of each pitch class above C, as the
// tuning literature lists them (see the source of each in Temperament.cpp).
const PitchClassCents& publishedCents(Temperament temperament) noexcept;

// The same table derived from the temperament's definition: its chain of fifths with the
// share of the comma each one is narrowed by (or, for just intonation, its ratios).
PitchClassCents derivedCents(Temperament temperament) noexcept;

// Offsets in cents from equal temperament of the twelve pitch classes (index 0 is C) for a
// temperament built on `key` (0 = C .. 11 = B), shifted so that A has none: the concert pitch
// stays the frequency of A4.
PitchClassCents temperamentOffsets(Temperament temperament, int key) noexcept;

} // namespace norva::piano
