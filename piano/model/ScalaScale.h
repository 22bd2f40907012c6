// Scala scale files (.scl) and keyboard mappings (.kbm), read into the offsets of the keys.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace norva::piano {

// Where a scale puts every MIDI note.
struct KeyMapping {
  // Cents of every MIDI note above the reference note; NaN where the mapping leaves it out.
  std::array<double, 128> centsFromReference{};
  int referenceNote = 69;
  double referenceFrequency = 0.0; // Hz, or 0: the reference note sits at the concert pitch
};

// A scale read from a .scl text and mapped onto the MIDI notes by a .kbm text (or the
// default mapping: degree 0 on note 60, the reference note 69 at the concert pitch).
struct ScalaScale : KeyMapping {
  std::string description;     // the .scl file's description line
  std::vector<double> pitches; // cents of degrees 1..n above degree 0; the last is the period
};

// What reading a scale gives: the scale, or one line saying what is wrong.
struct ScalaReading {
  bool ok = false;
  std::string error; // one line when !ok: "<file>, line <n>: <reason>" (English)
  // The parts of the error, for a translation: "Scale" or "Keyboard mapping", the line (0 when
  // the error is of the whole file) and the reason.
  std::string errorFile;
  int errorLine = 0;
  std::string errorReason;
  ScalaScale scale;
};

// Longest .scl or .kbm text read, bytes, and most degrees of a scale.
inline constexpr std::size_t kMostScalaBytes = 1 << 20;
inline constexpr std::size_t kMostScaleDegrees = 1024;

// Reads a scale and an optional keyboard mapping (empty text: the default mapping). Never
// throws for any input; a text that is not a valid scale or mapping gives ok false and an
// error naming the file and the line.
ScalaReading readScala(std::string_view scl, std::string_view kbm = {});

} // namespace norva::piano
