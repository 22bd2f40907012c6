#include "piano/model/Tuning.h"
#include "piano/model/PianoModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace norva::piano;

namespace {

double cents(double ratio) {
  return 1200.0 * std::log2(ratio);
}

} // namespace

// The published tables (rounded to 0.001 cent) are what the temperaments' chains of tempered
// fifths (and the just scale's ratios) give.
TEST(Temperaments, PublishedTablesFollowFromTheirDefinitions) {
  for (int t = 0; t < kTemperamentCount; ++t) {
    const auto temperament = static_cast<Temperament>(t);
    const PitchClassCents& published = publishedCents(temperament);
    const PitchClassCents derived = derivedCents(temperament);
    for (std::size_t p = 0; p < 12; ++p)
      EXPECT_NEAR(published[p], derived[p], 0.0006) << kTemperamentNames[t] << " class " << p;
  }
}

// Facts each temperament is known by, measured on its published table built on C.
TEST(Temperaments, KnownIntervals) {
  const auto interval = [](Temperament t, int from, int to) {
    const PitchClassCents& c = publishedCents(t);
    return std::fmod(c[static_cast<std::size_t>(to)] - c[static_cast<std::size_t>(from)] + 1200.0,
                     1200.0);
  };
  const double pureThird = cents(5.0 / 4.0), pureFifth = cents(1.5);
  struct Case {
    Temperament temperament;
    int from, to;
    double expected;
  };
  const Case cases[] = {
      {Temperament::quarterCommaMeantone, 0, 4, pureThird}, // C-E pure
      {Temperament::quarterCommaMeantone, 2, 6, pureThird}, // D-F#
      {Temperament::kirnberger3, 0, 4, pureThird},          // C-E pure
      {Temperament::pythagorean, 0, 7, pureFifth},          // C-G pure
      {Temperament::pythagorean, 2, 9, pureFifth},          // D-A
      {Temperament::werckmeister3, 4, 11, pureFifth},       // E-B pure
      {Temperament::werckmeister3, 5, 0, pureFifth},        // F-C pure
      {Temperament::vallotti, 11, 6, pureFifth},            // B-F# pure
      {Temperament::young1799, 6, 1, pureFifth},            // F#-C# pure
      {Temperament::just, 9, 4, pureFifth},                 // A-E
      {Temperament::just, 0, 9, cents(5.0 / 3.0)},          // C-A
      {Temperament::equal, 0, 7, 700.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(interval(c.temperament, c.from, c.to), c.expected, 0.001)
        << kTemperamentNames[static_cast<int>(c.temperament)] << " " << c.from << "-" << c.to;
  // Twelve fifths of every closed temperament add up to seven octaves exactly.
  for (int t = 0; t < kTemperamentCount; ++t) {
    double sum = 0.0;
    for (int p = 0; p < 12; ++p)
      sum += interval(static_cast<Temperament>(t), (p * 7) % 12, (p * 7 + 7) % 12);
    EXPECT_NEAR(sum, 8400.0, 0.01) << kTemperamentNames[t];
  }
}

// Built on another key, the pattern moves with it, and A keeps the concert pitch.
TEST(Temperaments, KeyTransposesThePatternAndAKeepsItsPlace) {
  for (int t = 0; t < kTemperamentCount; ++t) {
    const auto temperament = static_cast<Temperament>(t);
    const PitchClassCents onC = temperamentOffsets(temperament, 0);
    for (int key = 0; key < 12; ++key) {
      const PitchClassCents offsets = temperamentOffsets(temperament, key);
      EXPECT_EQ(offsets[9], 0.0);
      for (int p = 0; p < 12; ++p) {
        const double here = offsets[static_cast<std::size_t>((p + key) % 12)] -
                            offsets[static_cast<std::size_t>(key)];
        EXPECT_NEAR(here, onC[static_cast<std::size_t>(p)] - onC[0], 1e-9)
            << kTemperamentNames[t] << " on " << kKeyNames[static_cast<std::size_t>(key)];
      }
    }
  }
  for (const double offset : temperamentOffsets(Temperament::equal, 5))
    EXPECT_EQ(offset, 0.0);
}

// Equal temperament at 440 Hz gives computeNote's frequencies to the bit, and tuneNote leaves
// such a design alone: the default tuning designs the strings as before.
TEST(KeyTuning, EqualTemperamentAt440IsTheDesignToTheBit) {
  const KeyValues frequencies = keyFrequencies(440.0, temperedOffsets(Temperament::equal, 0));
  for (int kind = 0; kind < kModelCount; ++kind) {
    const ScaleDesign& design = scaleDesign(static_cast<ModelKind>(kind));
    for (std::size_t k = 0; k < kKeys; ++k) {
      const NoteParameters designed = computeNote(design, noteOfKey(k), 440.0);
      EXPECT_EQ(frequencies[k], designed.frequency) << noteOfKey(k);
      const NoteParameters tuned = computeTunedNote(design, noteOfKey(k), frequencies[k]);
      EXPECT_EQ(tuned.frequency, designed.frequency);
      EXPECT_EQ(tuned.tension, designed.tension);
      EXPECT_EQ(tuned.inharmonicity, designed.inharmonicity);
      EXPECT_EQ(tuned.partialCount, designed.partialCount);
    }
  }
}

// A string tuned elsewhere keeps its wire and length; its tension follows f^2, its stiffness
// coefficient 1/f^2, and its partials stay below 18 kHz.
TEST(KeyTuning, TunedStringTakesTheTensionOfItsFrequency) {
  for (int kind = 0; kind < kModelCount; ++kind) {
    const ScaleDesign& design = scaleDesign(static_cast<ModelKind>(kind));
    for (const int note : {21, 33, 60, 69, 100, 108}) {
      for (const double ratio : {415.0 / 440.0, 442.0 / 440.0, 0.5, 2.0}) {
        const NoteParameters designed = computeNote(design, note, 440.0);
        const NoteParameters tuned = tuneNote(designed, designed.frequency * ratio);
        EXPECT_DOUBLE_EQ(tuned.frequency, designed.frequency * ratio);
        EXPECT_EQ(tuned.length, designed.length);
        EXPECT_EQ(tuned.diameter, designed.diameter);
        EXPECT_EQ(tuned.linearDensity, designed.linearDensity);
        // Mersenne: f = sqrt(T / mu) / 2L.
        EXPECT_NEAR(std::sqrt(tuned.tension / tuned.linearDensity) / (2.0 * tuned.length),
                    tuned.frequency, 1e-9 * tuned.frequency);
        EXPECT_NEAR(tuned.inharmonicity * tuned.tension, designed.inharmonicity * designed.tension,
                    1e-12 * designed.inharmonicity * designed.tension);
        EXPECT_LT(partialFrequency(tuned.frequency, tuned.inharmonicity, tuned.partialCount),
                  18000.0);
        if (tuned.partialCount < 128) {
          EXPECT_GE(partialFrequency(tuned.frequency, tuned.inharmonicity, tuned.partialCount + 1),
                    18000.0);
        }
      }
    }
  }
}

// Concert pitch and offsets reach every key; the offsets are bounded to an octave.
TEST(KeyTuning, ConcertPitchAndOffsets) {
  KeyValues offsets{};
  offsets[0] = 5000.0;
  offsets[1] = -50.0;
  const KeyValues f = keyFrequencies(415.0, offsets);
  EXPECT_DOUBLE_EQ(f[69 - 21], 415.0);
  EXPECT_NEAR(cents(f[0] / (415.0 * std::pow(2.0, -4.0))), kMostKeyOffset, 1e-9);
  EXPECT_NEAR(cents(f[1] / (415.0 * std::pow(2.0, -47.0 / 12.0))), -50.0, 1e-9);
}

// The aural stretch of every model: its octaves beat not at all at the partials the tuner
// listens to, it keeps the middle octave, and it follows the Railsback curve (flat in the
// bass, sharp in the treble, rising from key to key but for small steps).
TEST(KeyTuning, AuralStretchTunesBeatlessOctavesOnTheStrings) {
  std::array<double, kModelCount> top{}, bottom{};
  for (int kind = 0; kind < kModelCount; ++kind) {
    const ScaleDesign& design = scaleDesign(static_cast<ModelKind>(kind));
    for (const double pitch : {415.0, 440.0}) {
      for (const double factor : {1.0, 2.0}) {
        const KeyValues stretch = auralStretch(design, factor, pitch);
        const KeyValues f = keyFrequencies(pitch, stretch);
        const auto B = [&](std::size_t k) {
          return computeTunedNote(design, noteOfKey(k), f[k]).inharmonicity * factor;
        };
        for (std::size_t k = 58 - 21; k <= 69 - 21; ++k)
          EXPECT_EQ(stretch[k], 0.0);
        for (std::size_t k = 0; k + 12 < kKeys; ++k) {
          const bool sixThree = noteOfKey(k) < 48;
          const int low = sixThree ? 6 : 4, high = sixThree ? 3 : 2;
          const double lower = partialFrequency(f[k], B(k), low);
          const double upper = partialFrequency(f[k + 12], B(k + 12), high);
          // Beatless to within 0.05 cent of the partials (below 0.01 Hz in the middle).
          EXPECT_NEAR(cents(upper / lower), 0.0, 0.05)
              << design.name << " key " << noteOfKey(k) << " at " << pitch;
        }
        if (pitch == 440.0 && factor == 1.0) {
          top[static_cast<std::size_t>(kind)] = stretch.back();
          bottom[static_cast<std::size_t>(kind)] = stretch.front();
          for (std::size_t k = 1; k < kKeys; ++k)
            EXPECT_GE(stretch[k] + 0.5, stretch[k - 1]) << design.name << " " << noteOfKey(k);
        }
      }
    }
  }
  for (int kind = 0; kind < kModelCount; ++kind) {
    EXPECT_GT(top[static_cast<std::size_t>(kind)], 5.0);
    EXPECT_LT(top[static_cast<std::size_t>(kind)], 60.0);
    EXPECT_LT(bottom[static_cast<std::size_t>(kind)], -5.0);
    EXPECT_GT(bottom[static_cast<std::size_t>(kind)], -60.0);
  }
}
