#include "tools/boardgen/SelfCheck.h"

#include "tools/boardgen/BoardModel.h"
#include "tools/boardgen/Plate.h"
#include "tools/boardgen/Radiation.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace norva::boardgen {
namespace {

bool report(const char* what, bool passed, double got, double expected) {
  std::printf("%s %s: %.6g (expected %.6g)\n", passed ? "pass" : "FAIL", what, got, expected);
  return passed;
}

// A clamped square isotropic plate: first two frequencies
// omega = lambda / a^2 * sqrt(D / rho h) with lambda = 35.985 and 73.394 (Leissa, Vibration
// of Plates, NASA SP-160, 1969). The outline is 1 m wide; the grid holds the nodes on it and
// one spacing beyond at zero, which clamps the plate half a spacing outside its last moving
// node, so the plate that vibrates is a = 1 m + one spacing wide.
bool clampedSquarePlate() {
  const double modulus = 10e9;
  const double poisson = 0.3;
  const Spruce isotropic{modulus, modulus, modulus / (2.0 * (1.0 + poisson)), poisson, 500.0};
  const double thickness = 0.01;
  const PlateStiffness d = plateStiffness(isotropic, thickness);
  const std::vector<Point> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const PlateGrid grid = makeGrid(square, 0.02);
  const double density = isotropic.density * thickness;
  const PlateModes modes = solvePlate(grid, d, {1, 0}, density, {}, 3);
  const double side = 1.0 + grid.spacing;
  const double scale = std::sqrt(d.alongGrain / density) / (2.0 * std::numbers::pi * side * side);
  bool ok = report("clamped square plate, mode 1 (Hz)",
                   std::abs(modes.frequencyHz[0] / (35.985 * scale) - 1) < 0.005,
                   modes.frequencyHz[0], 35.985 * scale);
  ok &= report("clamped square plate, mode 2 (Hz)",
               std::abs(modes.frequencyHz[1] / (73.394 * scale) - 1) < 0.005, modes.frequencyHz[1],
               73.394 * scale);
  // Mass normalisation: the sum of m phi^2 over the nodes is 1.
  double modalMass = 0;
  for (Eigen::Index u = 0; u < modes.shape[0].size(); ++u)
    modalMass += density * grid.spacing * grid.spacing * modes.shape[0][u] * modes.shape[0][u];
  ok &= report("modal mass (kg)", std::abs(modalMass - 1) < 1e-9, modalMass, 1.0);
  ok &= report("first mode's volume displacement sign", modes.shape[0].sum() > 0,
               modes.shape[0].sum(), 1.0);
  return ok;
}

// A microphone placed exactly where four distances came from is found again.
bool microphoneFit() {
  const std::array<Point, 4> centres{{{0.2, 1.3}, {0.5, 0.8}, {0.9, 0.4}, {1.3, 0.1}}};
  const SpacePoint truth{0.7, 0.5, 0.4};
  std::array<double, 4> distances{};
  for (std::size_t i = 0; i < 4; ++i)
    distances[i] = std::sqrt(std::pow(truth.x - centres[i].x, 2) +
                             std::pow(truth.y - centres[i].y, 2) + truth.z * truth.z);
  const SpacePoint found = fitMicrophone(centres, distances);
  const double error = std::sqrt(std::pow(found.x - truth.x, 2) + std::pow(found.y - truth.y, 2) +
                                 std::pow(found.z - truth.z, 2));
  return report("microphone fit error (m)", error < 1e-6, error, 0.0);
}

// The range mapping keeps the order and lands on both ends.
bool rangeMapping() {
  const std::vector<double> mapped = mapLogRange({30.0, 45.0, 20.0, 90.0}, 13.58, 44.75);
  const bool ok = mapped[2] == 13.58 && mapped[3] == 44.75 && mapped[2] < mapped[0] &&
                  mapped[0] < mapped[1] && mapped[1] < mapped[3];
  return report("range mapping ends", ok, mapped[3], 44.75);
}

} // namespace

bool runSelfChecks() {
  bool ok = clampedSquarePlate();
  ok &= microphoneFit();
  ok &= rangeMapping();
  return ok;
}

} // namespace norva::boardgen
