#include "tools/boardgen/PartialLevels.h"

#include "tools/boardgen/MeasuredPartials.h"

#include <algorithm>
#include <cmath>

namespace norva::boardgen {

std::vector<std::vector<double>> partialLevelsDb(piano::ModelKind) {
  // Between the recorded keys (every third) the levels are interpolated over the key; above
  // the last fitted partial a key keeps that partial's level; below and above the recorded
  // range the outermost key's row holds.
  std::vector<std::vector<double>> rows;
  const auto& notes = kMeasuredNotes;
  for (int note = 21; note <= 108; ++note) {
    const auto upper = std::lower_bound(notes.begin(), notes.end(), note);
    const std::size_t hi =
        upper == notes.end() ? notes.size() - 1 : static_cast<std::size_t>(upper - notes.begin());
    const std::size_t lo = hi == 0 || notes[hi] <= note ? hi : hi - 1;
    const double t = hi == lo ? 0.0
                              : static_cast<double>(note - notes[lo]) /
                                    static_cast<double>(notes[hi] - notes[lo]);
    std::vector<double> row;
    for (std::size_t n = 0; n < 48; ++n) {
      const std::size_t p = std::min(n, kMeasuredPartials - 1);
      const double db = (1.0 - t) * measuredDb[lo][p] + t * measuredDb[hi][p];
      // Rounded to 0.1 dB so the document stays short and the same on every machine.
      row.push_back(std::round(10.0 * db) / 10.0);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

} // namespace norva::boardgen
