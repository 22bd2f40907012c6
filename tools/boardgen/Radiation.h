// Sound radiation of the board's modes: loss by radiation, microphone placement and the
// pressure each mode produces at a microphone.
#pragma once

#include "tools/boardgen/Plate.h"

#include <array>
#include <complex>
#include <vector>

namespace norva::boardgen {

// A point in space: the board lies in z = 0, the microphones at z > 0.
struct SpacePoint {
  double x = 0, y = 0, z = 0;
};

// Radiation loss factor of a mode at angular frequency omega: radiated power over
// (omega * vibration energy) for a baffled board, from the radiation resistance of
// patches of 3 x 3 nodes.
double radiationLossFactor(const PlateGrid& grid, const Eigen::VectorXd& shape, double omega);

// The point above the board (z >= 0) whose distances to the four centres best match the
// given distances (least squares).
SpacePoint fitMicrophone(const std::array<Point, 4>& centres,
                         const std::array<double, 4>& distances);

// Complex sound pressure at the microphone per unit modal displacement (Rayleigh integral of
// the baffled board), for time dependence e^(i omega t).
std::complex<double> modalPressure(const PlateGrid& grid, const Eigen::VectorXd& shape,
                                   double omega, SpacePoint microphone);

} // namespace norva::boardgen
