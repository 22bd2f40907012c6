#include "tools/boardgen/PartialLevels.h"

#include "piano/PianoModel.h"

#include <algorithm>
#include <cmath>

namespace norva::boardgen {
namespace {

// Frequency above which the upper partials are lifted, Hz.
constexpr double kLiftStartHz = 2000.0;
// Lift per octave above kLiftStartHz, dB.
constexpr double kLiftPerOctaveDb = 6.0;
// Largest lift, dB (reached two octaves up, at 8 kHz).
constexpr double kLiftMaxDb = 12.0;

} // namespace

std::vector<std::vector<double>> partialLevelsDb(piano::ModelKind kind) {
  const piano::ScaleDesign& design = piano::scaleDesign(kind);
  std::vector<std::vector<double>> rows;
  for (int note = 21; note <= 108; ++note) {
    const piano::NoteParameters key = piano::computeNote(design, note, 440.0);
    std::vector<double> row;
    for (int n = 1; n <= 48; ++n) {
      const double frequency = piano::partialFrequency(key.frequency, key.inharmonicity, n);
      const double octaves = std::log2(std::max(frequency, kLiftStartHz) / kLiftStartHz);
      // Rounded to 0.1 dB so the document stays short and the same on every machine.
      row.push_back(std::round(10.0 * std::min(kLiftPerOctaveDb * octaves, kLiftMaxDb)) / 10.0);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

} // namespace norva::boardgen
