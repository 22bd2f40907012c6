// Energy-consistent finite differences: the bending energy is summed node by node from
// second differences, so the stiffness matrix is symmetric and positive definite, and
// the clamped rim (zero displacement and slope) follows from the nodes beyond the rim
// being held at zero while their curvature still counts.
#include "tools/boardgen/Plate.h"

#include "tools/boardgen/Geometry.h"

#include <Spectra/MatOp/SparseSymShiftSolve.h>
#include <Spectra/SymEigsShiftSolver.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>

namespace norva::boardgen {

double PlateStiffness::along(double c) const {
  const double c2 = c * c;
  const double s2 = 1.0 - c2;
  return alongGrain * c2 * c2 + 2.0 * (coupling + 2.0 * twist) * c2 * s2 + acrossGrain * s2 * s2;
}

PlateStiffness plateStiffness(const Spruce& wood, double thickness) {
  const double nuRL = wood.poisson * wood.radialModulus / wood.longitudinalModulus;
  const double cube = thickness * thickness * thickness / 12.0;
  const double denominator = 1.0 - wood.poisson * nuRL;
  PlateStiffness d;
  d.alongGrain = wood.longitudinalModulus * cube / denominator;
  d.acrossGrain = wood.radialModulus * cube / denominator;
  d.coupling = nuRL * d.alongGrain;
  d.twist = wood.shearModulus * cube;
  return d;
}

double inPlaneModulus(const Spruce& wood, double c) {
  const double c2 = c * c;
  const double s2 = 1.0 - c2;
  const double compliance =
      c2 * c2 / wood.longitudinalModulus + s2 * s2 / wood.radialModulus +
      c2 * s2 * (1.0 / wood.shearModulus - 2.0 * wood.poisson / wood.longitudinalModulus);
  return 1.0 / compliance;
}

int PlateGrid::unknownAt(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns || row >= rows)
    return -1;
  return dof[static_cast<std::size_t>(node(column, row))];
}

PlateGrid makeGrid(const std::vector<Point>& outline, double spacing) {
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const Point& p : outline) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  PlateGrid grid;
  grid.spacing = spacing;
  // Two clamped rings of nodes around the board keep every stencil inside the grid.
  grid.firstI = static_cast<int>(std::floor(minX / spacing)) - 3;
  grid.firstJ = static_cast<int>(std::floor(minY / spacing)) - 3;
  grid.columns = static_cast<int>(std::ceil(maxX / spacing)) + 3 - grid.firstI + 1;
  grid.rows = static_cast<int>(std::ceil(maxY / spacing)) + 3 - grid.firstJ + 1;
  grid.dof.assign(static_cast<std::size_t>(grid.columns * grid.rows), -1);
  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      const Point p{grid.x(c), grid.y(r)};
      if (insidePolygon(outline, p) && distanceToPolygon(outline, p) > 0.25 * spacing) {
        grid.dof[static_cast<std::size_t>(grid.node(c, r))] = static_cast<int>(grid.dofNode.size());
        grid.dofNode.push_back(grid.node(c, r));
      }
    }
  }
  return grid;
}

namespace {

// The second derivatives at a node as weights on its 3 x 3 neighbourhood (index
// (dr + 1) * 3 + (dc + 1)), already divided by the squared spacing.
struct Hessian {
  std::array<double, 9> xx{}, yy{}, xy{};
};

Hessian nodalHessian(double spacing) {
  const double s = 1.0 / (spacing * spacing);
  Hessian h;
  h.xx[3] = s;
  h.xx[4] = -2 * s;
  h.xx[5] = s;
  h.yy[1] = s;
  h.yy[4] = -2 * s;
  h.yy[7] = s;
  h.xy[0] = 0.25 * s;
  h.xy[2] = -0.25 * s;
  h.xy[6] = -0.25 * s;
  h.xy[8] = 0.25 * s;
  return h;
}

// Curvature along unit direction a, crossed with unit direction b: a^T H b.
std::array<double, 9> curvature(const Hessian& h, Point a, Point b) {
  std::array<double, 9> w{};
  for (std::size_t i = 0; i < 9; ++i)
    w[i] = a.x * b.x * h.xx[i] + (a.x * b.y + a.y * b.x) * h.xy[i] + a.y * b.y * h.yy[i];
  return w;
}

using Triplets = std::vector<Eigen::Triplet<double>>;

// Adds scale * u v^T (+ v u^T when symmetricPair) over the listed unknowns.
template <std::size_t Size>
void addOuter(Triplets& triplets, const std::array<int, Size>& unknowns,
              const std::array<double, Size>& u, const std::array<double, Size>& v, double scale) {
  for (std::size_t i = 0; i < Size; ++i) {
    if (unknowns[i] < 0 || u[i] == 0.0)
      continue;
    for (std::size_t j = 0; j < Size; ++j) {
      if (unknowns[j] < 0 || v[j] == 0.0)
        continue;
      triplets.emplace_back(unknowns[i], unknowns[j], scale * u[i] * v[j]);
    }
  }
}

void addPlate(const PlateGrid& grid, const PlateStiffness& d, Point grain, Triplets& triplets) {
  const Hessian h = nodalHessian(grid.spacing);
  const Point across{-grain.y, grain.x};
  const std::array<double, 9> alongCurve = curvature(h, grain, grain);
  const std::array<double, 9> acrossCurve = curvature(h, across, across);
  const std::array<double, 9> twistCurve = curvature(h, grain, across);
  const double area = grid.spacing * grid.spacing;

  for (int r = 0; r < grid.rows; ++r) {
    for (int c = 0; c < grid.columns; ++c) {
      std::array<int, 9> unknowns{};
      bool any = false;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int u = grid.unknownAt(c + dc, r + dr);
          unknowns[static_cast<std::size_t>((dr + 1) * 3 + dc + 1)] = u;
          any = any || u >= 0;
        }
      if (!any)
        continue;
      addOuter(triplets, unknowns, alongCurve, alongCurve, area * d.alongGrain);
      addOuter(triplets, unknowns, acrossCurve, acrossCurve, area * d.acrossGrain);
      addOuter(triplets, unknowns, alongCurve, acrossCurve, area * d.coupling);
      addOuter(triplets, unknowns, acrossCurve, alongCurve, area * d.coupling);
      addOuter(triplets, unknowns, twistCurve, twistCurve, area * 4.0 * d.twist);
    }
  }
}

// A beam piece bends with the curvature along its tangent, read bilinearly from the four
// surrounding nodes' second differences (a 4 x 4 neighbourhood); its mass goes to those
// four nodes with the same weights.
void addBeam(const PlateGrid& grid, const BeamPiece& beam, Triplets& triplets,
             Eigen::VectorXd& mass) {
  const double u = beam.position.x / grid.spacing - grid.firstI;
  const double v = beam.position.y / grid.spacing - grid.firstJ;
  const int c0 = static_cast<int>(std::floor(u));
  const int r0 = static_cast<int>(std::floor(v));
  const double fx = u - c0;
  const double fy = v - r0;
  const std::array<double, 4> corner = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
  const std::array<double, 9> bend =
      curvature(nodalHessian(grid.spacing), beam.tangent, beam.tangent);

  std::array<int, 16> unknowns{};
  std::array<double, 16> weights{};
  for (int dr = -1; dr <= 2; ++dr)
    for (int dc = -1; dc <= 2; ++dc)
      unknowns[static_cast<std::size_t>((dr + 1) * 4 + dc + 1)] = grid.unknownAt(c0 + dc, r0 + dr);
  for (int k = 0; k < 4; ++k) {
    const int cc = k % 2;
    const int rc = k / 2;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc)
        weights[static_cast<std::size_t>((rc + dr + 1) * 4 + cc + dc + 1)] +=
            corner[static_cast<std::size_t>(k)] *
            bend[static_cast<std::size_t>((dr + 1) * 3 + dc + 1)];
    const int unknown = grid.unknownAt(c0 + cc, r0 + rc);
    if (unknown >= 0)
      mass[unknown] += corner[static_cast<std::size_t>(k)] * beam.mass;
  }
  addOuter(triplets, unknowns, weights, weights, beam.bendingLength);
}

} // namespace

PlateModes solvePlate(const PlateGrid& grid, const PlateStiffness& stiffness, Point grain,
                      double surfaceDensity, const std::vector<BeamPiece>& beams, int count) {
  const auto n = static_cast<Eigen::Index>(grid.unknownCount());
  Triplets triplets;
  Eigen::VectorXd mass = Eigen::VectorXd::Constant(n, surfaceDensity * grid.spacing * grid.spacing);
  addPlate(grid, stiffness, grain, triplets);
  for (const BeamPiece& beam : beams)
    addBeam(grid, beam, triplets, mass);

  // With the lumped (diagonal) mass M, K phi = w^2 M phi becomes the standard problem
  // A y = w^2 y with A = M^-1/2 K M^-1/2 and phi = M^-1/2 y; unit y gives phi^T M phi = 1.
  const Eigen::VectorXd scale = mass.cwiseSqrt().cwiseInverse();
  for (auto& t : triplets)
    t = Eigen::Triplet<double>(t.row(), t.col(), t.value() * scale[t.row()] * scale[t.col()]);
  Eigen::SparseMatrix<double> a(n, n);
  a.setFromTriplets(triplets.begin(), triplets.end());

  // Shift-and-invert about 0 finds the smallest eigenvalues first.
  Spectra::SparseSymShiftSolve<double> op(a);
  const Eigen::Index wanted = count;
  const Eigen::Index subspace = std::min<Eigen::Index>(n, 2 * wanted + 24);
  Spectra::SymEigsShiftSolver<Spectra::SparseSymShiftSolve<double>> solver(op, wanted, subspace,
                                                                           0.0);
  solver.init();
  solver.compute(Spectra::SortRule::LargestMagn, 2000, 1e-11);
  if (solver.info() != Spectra::CompInfo::Successful)
    throw std::runtime_error("plate eigenvalue solver did not converge");
  const Eigen::VectorXd values = solver.eigenvalues();
  const Eigen::MatrixXd vectors = solver.eigenvectors();

  std::vector<Eigen::Index> order(static_cast<std::size_t>(values.size()));
  std::iota(order.begin(), order.end(), Eigen::Index{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](Eigen::Index i, Eigen::Index j) { return values[i] < values[j]; });

  PlateModes modes;
  const double area = grid.spacing * grid.spacing;
  for (Eigen::Index i : order) {
    Eigen::VectorXd phi = vectors.col(i).cwiseProduct(scale);
    // Sign: positive net volume displacement; for a mode without one, the largest
    // displacement is positive.
    const double volume = phi.sum() * area;
    const double spread = phi.cwiseAbs().sum() * area;
    double sign = volume >= 0 ? 1.0 : -1.0;
    if (std::abs(volume) < 1e-6 * spread) {
      Eigen::Index largest = 0;
      phi.cwiseAbs().maxCoeff(&largest);
      sign = phi[largest] >= 0 ? 1.0 : -1.0;
    }
    modes.frequencyHz.push_back(std::sqrt(std::max(values[i], 0.0)) / (2.0 * std::numbers::pi));
    modes.shape.push_back(sign * phi);
  }
  return modes;
}

double shapeAt(const PlateGrid& grid, const Eigen::VectorXd& shape, Point p) {
  const double u = p.x / grid.spacing - grid.firstI;
  const double v = p.y / grid.spacing - grid.firstJ;
  const int c0 = static_cast<int>(std::floor(u));
  const int r0 = static_cast<int>(std::floor(v));
  const double fx = u - c0;
  const double fy = v - r0;
  const auto value = [&](int c, int r) {
    const int unknown = grid.unknownAt(c, r);
    return unknown < 0 ? 0.0 : shape[unknown];
  };
  return (1 - fx) * (1 - fy) * value(c0, r0) + fx * (1 - fy) * value(c0 + 1, r0) +
         (1 - fx) * fy * value(c0, r0 + 1) + fx * fy * value(c0 + 1, r0 + 1);
}

} // namespace norva::boardgen
