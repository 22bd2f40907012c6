// The generated per-mode and per-key data of one board.
#pragma once

#include "tools/boardgen/Geometry.h"
#include "tools/boardgen/ModelSpec.h"

#include <array>
#include <vector>

namespace norva::boardgen {

// How a key feeds the ports.
struct KeyPortEntry {
  int lower = 0;
  int upper = 0;
  double blend = 0.0;
};

// Everything the generator computes for one model.
struct GeneratedBoard {
  std::vector<double> frequencyHz;                 // N, ascending
  std::vector<double> q;                           // N
  std::vector<std::vector<double>> keyShape;       // 88 x N, 1/sqrt(kg)
  std::array<std::vector<double>, 12> portShape;   // 12 x N, rows of keyShape
  std::array<KeyPortEntry, kKeyCount> keyPorts{};  // from the port keys
  std::array<double, kKeyCount> keyMobilityHigh{}; // m/(N s)
  StringLayout strings;                            // string ends and lengths
  // Radiation [close/far][left/right]: re and im per mode, Pa per unit modal displacement.
  std::array<std::array<std::array<std::vector<double>, 2>, 2>, 2> radiation;
  std::array<std::vector<double>, 4> knockShape; // 4 x N
  std::vector<double> frameHz;                   // iron-frame resonances

  // What the model gave before the mapping onto the document's ranges (for the report).
  double rawLowestHz = 0, rawHighestHz = 0; // lowest and highest plate mode kept
  double rawLowestQ = 0, rawHighestQ = 0;   // smallest and largest Q of the loss model
  std::size_t unknowns = 0;                 // moving grid nodes
  // Fitted microphones [close/far][left/right] (x, y, z in metres) and the RMS mismatch of
  // their distances to the zone centres.
  std::array<std::array<std::array<double, 4>, 2>, 2> microphones{};
};

// Runs the physical model of a board.
GeneratedBoard buildBoard(const ModelSpec& spec);

// Maps ascending values onto [first, last] by a power law (linear in the logarithm), so the
// order is kept and the ends land exactly on first and last.
std::vector<double> mapLogRange(const std::vector<double>& values, double first, double last);

// The port entries of every key from the twelve port keys.
std::array<KeyPortEntry, kKeyCount> keyPortsFor(const std::array<int, 12>& portKeys);

// Iron-frame resonances: bending modes of the frame's bars, mapped onto the model's range.
std::vector<double> frameResonances(const ModelSpec& spec);

} // namespace norva::boardgen
