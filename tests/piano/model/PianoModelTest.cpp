/*
 * Checks the per-key string, hammer and damper parameters that computeNote derives from each
 * model's scale design, for every model kind and each key from 21 to 108. The third argument is
 * 440.0, which note 69 reproduces exactly. Tests cover clamping of keys beyond the keyboard,
 * pitch, string counts, the change from wound to plain wire, dampers, partial counts under an 18
 * kHz limit, damper efficiency, and how the upright design differs from the two grands.
 */
#include "piano/model/PianoModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace norva::piano;

namespace {

// Model kinds are looped as ints from 0 to kModelCount - 1 and cast here.
const ScaleDesign& design(int kind) {
  return scaleDesign(static_cast<ModelKind>(kind));
}

// Exact equality on every listed field, hammer included. Clamped keys must give the very same
// record, not one that is merely close.
void expectSameRecord(const NoteParameters& a, const NoteParameters& b) {
  EXPECT_EQ(a.note, b.note);
  EXPECT_EQ(a.frequency, b.frequency);
  EXPECT_EQ(a.length, b.length);
  EXPECT_EQ(a.tension, b.tension);
  EXPECT_EQ(a.linearDensity, b.linearDensity);
  EXPECT_EQ(a.diameter, b.diameter);
  EXPECT_EQ(a.wound, b.wound);
  EXPECT_EQ(a.inharmonicity, b.inharmonicity);
  EXPECT_EQ(a.stringCount, b.stringCount);
  EXPECT_EQ(a.partialCount, b.partialCount);
  EXPECT_EQ(a.strikePosition, b.strikePosition);
  EXPECT_EQ(a.hammerWidth, b.hammerWidth);
  EXPECT_EQ(a.fundamentalDecay, b.fundamentalDecay);
  EXPECT_EQ(a.damperDecay, b.damperDecay);
  EXPECT_EQ(a.hasDamper, b.hasDamper);
  EXPECT_EQ(a.damperPosition, b.damperPosition);
  EXPECT_EQ(a.damperWidth, b.damperWidth);
  EXPECT_EQ(a.axialStiffness, b.axialStiffness);
  EXPECT_EQ(a.longitudinalFrequency, b.longitudinalFrequency);
  EXPECT_EQ(a.hammer.mass, b.hammer.mass);
  EXPECT_EQ(a.hammer.stiffness, b.hammer.stiffness);
  EXPECT_EQ(a.hammer.exponent, b.hammer.exponent);
}

} // namespace

// Key 0 must give key 21's record and key 127 key 108's, for every model.
TEST(NoteDesign, KeysOutsideTheKeyboardTakeTheEndKeys) {
  for (int kind = 0; kind < kModelCount; ++kind) {
    expectSameRecord(computeNote(design(kind), 0, 440.0), computeNote(design(kind), 21, 440.0));
    expectSameRecord(computeNote(design(kind), 127, 440.0), computeNote(design(kind), 108, 440.0));
  }
}

TEST(NoteDesign, PitchAndTopStringLength) {
  for (int kind = 0; kind < kModelCount; ++kind) {
    EXPECT_DOUBLE_EQ(computeNote(design(kind), 69, 440.0).frequency, 440.0);
    const NoteParameters top = computeNote(design(kind), 108, 440.0);
    // Key 108 is 39 semitones above 69, so 440 × 2^(39/12) ≈ 4186.01 Hz. Its string is about 0.051
    // long in every model.
    EXPECT_NEAR(top.frequency, 4186.01, 0.01);
    EXPECT_NEAR(top.length, 0.051, 0.001);
  }
}

// Every key of every model: string counts, wire limits, dampers and partial counts.
TEST(NoteDesign, StringsWiresDampersAndPartialsOverTheKeyboard) {
  for (int kind = 0; kind < kModelCount; ++kind) {
    SCOPED_TRACE(design(kind).name);
    bool seenWound = false, seenPlain = false;
    for (int note = 21; note <= 108; ++note) {
      SCOPED_TRACE(note);
      const NoteParameters p = computeNote(design(kind), note, 440.0);
      ASSERT_LE(p.stringCount, 3);
      ASSERT_GE(p.stringCount, 1);
      // Keys up to 28 have one string; above that, wound keys have two and plain keys three.
      const int expectedStrings = note <= 28 ? 1 : p.wound ? 2 : 3;
      EXPECT_EQ(p.stringCount, expectedStrings);
      // Wound strings give way to plain wire once, going up the keyboard.
      if (p.wound) {
        EXPECT_FALSE(seenPlain);
      }
      seenWound = seenWound || p.wound;
      seenPlain = seenPlain || !p.wound;
      if (!p.wound) {
        // Plain wire never goes below 0.000775. Only keys at that floor get a tension below the
        // design's; all other plain keys use it exactly.
        EXPECT_GE(p.diameter, 0.000775 - 1e-12);
        if (p.diameter == 0.000775) {
          EXPECT_LT(p.tension, design(kind).tension); // the thinnest wire: tension lowered
        } else {
          EXPECT_EQ(p.tension, design(kind).tension);
        }
      }
      // Keys 89 and above have no damper.
      EXPECT_EQ(p.hasDamper, note < 89);
      EXPECT_GE(p.partialCount, 1);
      EXPECT_LE(p.partialCount, 128);
      EXPECT_GT(p.damperDecay, 0.0);
    }
    EXPECT_TRUE(seenWound);
    // Partial counts fall from 128 at key 21 to 3 at key 108, with about 50 at middle C.
    EXPECT_EQ(computeNote(design(kind), 21, 440.0).partialCount, 128);
    EXPECT_EQ(computeNote(design(kind), 108, 440.0).partialCount, 3);
    EXPECT_NEAR(computeNote(design(kind), 60, 440.0).partialCount, 50, 3);
  }
}

TEST(NoteDesign, SmallGrandMiddleCAndTenor) {
  // On the first model, middle C is plain wire with three strings, while C3 is wound with two.
  const NoteParameters c4 = computeNote(design(0), 60, 440.0);
  EXPECT_NEAR(c4.length, 0.613, 0.001);
  EXPECT_NEAR(c4.linearDensity, 0.0070, 0.0001);
  EXPECT_NEAR(c4.diameter, 0.00107, 0.00001);
  EXPECT_NEAR(c4.inharmonicity, 2.8e-4, 0.1e-4);
  EXPECT_FALSE(c4.wound);
  EXPECT_EQ(c4.stringCount, 3);

  const NoteParameters c3 = computeNote(design(0), 48, 440.0);
  EXPECT_TRUE(c3.wound);
  EXPECT_EQ(c3.stringCount, 2);
  EXPECT_NEAR(c3.diameter, 0.00118, 0.00001);
}

TEST(NoteDesign, InharmonicSeriesCountsPartialsBelow18kHz) {
  const NoteParameters p = computeNote(design(2), 60, 440.0);
  // Partial n of a stiff string, scaled so that partial 1 equals the fundamental. partialCount
  // must be the last n below 18 kHz.
  const auto partial = [&](int n) {
    const double B = p.inharmonicity;
    return n * p.frequency * std::sqrt((1.0 + B * n * n) / (1.0 + B));
  };
  EXPECT_LT(partial(p.partialCount), 18000.0);
  EXPECT_GE(partial(p.partialCount + 1), 18000.0);
}

// For the second model, partial 1 has efficiency 1 on every key, and partials 1 to 128 stay
// between 0.45 and 12.
TEST(NoteDesign, DamperEfficiency) {
  for (int note = 21; note <= 108; ++note) {
    const NoteParameters p = computeNote(design(1), note, 440.0);
    EXPECT_NEAR(damperEfficiency(p, 1), 1.0, 1e-12);
    for (int n = 1; n <= 128; ++n) {
      const double e = damperEfficiency(p, n);
      ASSERT_GE(e, 0.45);
      ASSERT_LE(e, 12.0);
    }
  }
}

// Model 1 is the upright and models 0 and 2 are grands. Each grand must differ from the upright in
// name and in five scale constants.
TEST(NoteDesign, UprightDiffersInEveryScaleConstant) {
  const ScaleDesign& upright = design(1);
  EXPECT_TRUE(upright.upright);
  for (int kind : {0, 2}) {
    const ScaleDesign& grand = design(kind);
    EXPECT_FALSE(grand.upright);
    EXPECT_NE(std::strcmp(grand.name, upright.name), 0);
    EXPECT_NE(grand.longestString, upright.longestString);
    EXPECT_NE(grand.tension, upright.tension);
    EXPECT_NE(grand.sustainScale, upright.sustainScale);
    EXPECT_NE(grand.damperScale, upright.damperScale);
    EXPECT_NE(grand.hammerMassScale, upright.hammerMassScale);
  }
}
