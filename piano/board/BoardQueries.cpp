// The read-only queries of a board record. Pure functions of the record, free of JUCE.
#include "piano/board/BoardData.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {
namespace {

// The segment of a breakpoint list that holds x: values are read as
// v[lower] + (v[upper] - v[lower]) * offset / span, which is v[lower] at the ends.
struct Bracket {
  std::size_t lower = 0;
  std::size_t upper = 0;
  double offset = 0.0; // x - n[lower]
  double span = 1.0;   // n[upper] - n[lower]
};

// Finds the bracket of x among the first `count` breakpoints (count > 0): the first entry
// when x is at or below it, the last when x is above it, else the first j >= 1 with
// x <= n[j] together with j - 1. Because x is above n[j - 1] there, the span is never 0.
Bracket bracketOf(const std::vector<double>& breakpoints, std::size_t count, double x) {
  Bracket bracket;
  if (x <= breakpoints[0])
    return bracket;
  for (std::size_t j = 1; j < count; ++j) {
    if (x <= breakpoints[j]) {
      bracket.lower = j - 1;
      bracket.upper = j;
      bracket.offset = x - breakpoints[j - 1];
      bracket.span = breakpoints[j] - breakpoints[j - 1];
      return bracket;
    }
  }
  bracket.lower = count - 1;
  bracket.upper = count - 1;
  return bracket;
}

// Applies a bracket to two values.
double blend(double lowerValue, double upperValue, const Bracket& bracket) {
  return lowerValue + (upperValue - lowerValue) * bracket.offset / bracket.span;
}

double decibelsToGain(double db, double perDecade) {
  return std::pow(10.0, db / perDecade);
}

} // namespace

double interpolateOverNotes(const std::vector<double>& notes, const std::vector<double>& values,
                            double x) {
  const std::size_t count = std::min(notes.size(), values.size());
  if (count == 0)
    return 0.0;
  const Bracket bracket = bracketOf(notes, count, x);
  return blend(values[bracket.lower], values[bracket.upper], bracket);
}

double BoardData::couplingCalibration(double note, int partial) const {
  const double growth =
      std::min(bridgeCoupling.partialLimit, 1.0 + (partial - 1) * bridgeCoupling.perPartial);
  if (bridgeCoupling.notes.empty())
    return growth;
  double result = growth * interpolateOverNotes(bridgeCoupling.notes, bridgeCoupling.factor, note);
  if (partial == 1)
    result *= interpolateOverNotes(bridgeCoupling.notes, bridgeCoupling.fundamental, note);
  return result;
}

double BoardData::keyModalLevel(double note) const {
  if (keyLevel.notes.empty())
    return 1.0;
  return decibelsToGain(interpolateOverNotes(keyLevel.notes, keyLevel.modalDb, note), 20.0);
}

double BoardData::keyZoneLevel(double note) const {
  if (keyLevel.notes.empty())
    return 1.0;
  return decibelsToGain(interpolateOverNotes(keyLevel.notes, keyLevel.zoneDb, note), 20.0);
}

double BoardData::partialLevel(double note, int partial) const {
  const std::size_t count = std::min(partials.notes.size(), partials.db.size());
  if (partial <= 0 || count == 0)
    return 1.0;
  // Above the table the mean of its top eight columns stands for every higher partial.
  const auto columnValue = [partial](const std::array<float, partialColumns>& row) {
    if (partial <= static_cast<int>(partialColumns))
      return static_cast<double>(row[static_cast<std::size_t>(partial - 1)]);
    double sum = 0.0;
    for (std::size_t i = partialColumns - 8; i < partialColumns; ++i)
      sum += row[i];
    return sum / 8.0;
  };
  const Bracket bracket = bracketOf(partials.notes, count, note);
  const double db = blend(columnValue(partials.db[bracket.lower]),
                          columnValue(partials.db[bracket.upper]), bracket);
  return decibelsToGain(db, 20.0);
}

std::pair<double, double> BoardData::knockShares(double note) const {
  if (knockByNote.notes.empty())
    return {1.0, 0.0};
  return {interpolateOverNotes(knockByNote.notes, knockByNote.soft, note),
          interpolateOverNotes(knockByNote.notes, knockByNote.wood, note)};
}

double BoardData::dynamicsSpeedFactor(double note, double velocity) const {
  const std::size_t rows = std::min(dynamics.notes.size(), dynamics.db.size());
  const std::size_t columns = dynamics.velocities.size();
  if (rows == 0 || columns == 0)
    return 1.0;
  const Bracket across = bracketOf(dynamics.velocities, columns, velocity * 127.0);
  const auto rowValue = [&](std::size_t row) {
    const std::vector<double>& values = dynamics.db[row];
    if (values.size() < columns)
      return 0.0;
    return blend(values[across.lower], values[across.upper], across);
  };
  const Bracket along = bracketOf(dynamics.notes, rows, note);
  // 24 rather than 20: the table holds loudness in dB, the result scales the hammer speed.
  return decibelsToGain(blend(rowValue(along.lower), rowValue(along.upper), along), 24.0);
}

double BoardData::radiationCorrectionDb(double frequency) const {
  // Band i stands for 1000 * 2^((i - 15) / 3) Hz.
  double x = 0.0;
  if (frequency >= 1.0)
    x = std::clamp(15.0 + 3.0 * std::log2(frequency / 1000.0), 0.0,
                   static_cast<double>(radiationBands - 1));
  const double lowerBand = std::floor(x);
  const auto lower = static_cast<std::size_t>(lowerBand);
  const std::size_t upper = std::min(lower + 1, radiationBands - 1);
  return radiationDb[lower] + (radiationDb[upper] - radiationDb[lower]) * (x - lowerBand);
}

double BoardData::farLevelCompensation() const {
  double closeSum = 0.0;
  double farSum = 0.0;
  for (const Zone& zone : zones) {
    for (int side = 0; side < 2; ++side) {
      closeSum += zone.microphones[close][static_cast<std::size_t>(side)].distance;
      farSum += zone.microphones[far][static_cast<std::size_t>(side)].distance;
    }
  }
  if (!(closeSum > 0.0))
    return 1.0;
  return farSum / closeSum;
}

std::array<float, kZones> BoardData::zoneWeights(int keyIndex) const {
  std::array<float, kZones> weights{};
  const int note = keyIndex + kLowestNote;
  if (note <= zones[0].centreKey) {
    weights[0] = 1.0f;
    return weights;
  }
  // The first zone i + 1 whose centre is at or above the note brackets it with zone i;
  // the note lies above centre i there, so the two centres differ.
  for (std::size_t i = 0; i + 1 < kZones; ++i) {
    const int lowerCentre = zones[i].centreKey;
    const int upperCentre = zones[i + 1].centreKey;
    if (note <= upperCentre) {
      const float t =
          static_cast<float>(note - lowerCentre) / static_cast<float>(upperCentre - lowerCentre);
      weights[i] = 1.0f - t;
      weights[i + 1] = t;
      return weights;
    }
  }
  weights[kZones - 1] = 1.0f;
  return weights;
}

} // namespace norva::piano
