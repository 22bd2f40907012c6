// The soundboard as a thin orthotropic plate on a square grid, clamped along its rim,
// stiffened by ribs and bridges: mass and stiffness matrices and the lowest modes.
#pragma once

#include "tools/boardgen/ModelSpec.h"

#include <Eigen/Core>
#include <Eigen/SparseCore>

#include <vector>

namespace norva::boardgen {

// Elastic constants of a quarter-sawn spruce board (L along the grain, R across it).
struct Spruce {
  double longitudinalModulus; // Pa, E_L
  double radialModulus;       // Pa, E_R
  double shearModulus;        // Pa, G_LR
  double poisson;             // nu_LR
  double density;             // kg/m^3
};

// Bending stiffnesses of the plate in its grain axes (N m).
struct PlateStiffness {
  double alongGrain = 0;  // D1
  double acrossGrain = 0; // D2
  double coupling = 0;    // D12
  double twist = 0;       // Dk (energy 4 Dk w_xy^2 / 2)
  // Bending stiffness for curvature along a direction at cosine c to the grain.
  double along(double c) const;
};

PlateStiffness plateStiffness(const Spruce& wood, double thickness);
// Young's modulus of the board for stretching at cosine c to the grain.
double inPlaneModulus(const Spruce& wood, double c);

// A short piece of a beam glued to the board: where, along which direction, how stiff and
// how heavy (stiffness and mass already multiplied by the piece's length).
struct BeamPiece {
  Point position;
  Point tangent;        // unit direction of the beam
  double bendingLength; // N m^2 * m: EI of the beam on the board times the piece length
  double mass;          // kg
};

// The grid: nodes at integer multiples of the spacing; nodes inside the outline (away from
// it by a quarter spacing) move, all others are clamped.
struct PlateGrid {
  double spacing = 0.02;
  int firstI = 0, firstJ = 0; // integer coordinates of node (0, 0)
  int columns = 0, rows = 0;
  std::vector<int> dof;     // unknown index per node, -1 where clamped
  std::vector<int> dofNode; // node index per unknown
  double x(int column) const { return (firstI + column) * spacing; }
  double y(int row) const { return (firstJ + row) * spacing; }
  int node(int column, int row) const { return row * columns + column; }
  // Unknown at a node (column, row), -1 for clamped or outside the grid.
  int unknownAt(int column, int row) const;
  std::size_t unknownCount() const { return dofNode.size(); }
};

PlateGrid makeGrid(const std::vector<Point>& outline, double spacing);

// Mass-normalised modes: shape[m] holds one value per unknown, in 1/sqrt(kg).
struct PlateModes {
  std::vector<double> frequencyHz;
  std::vector<Eigen::VectorXd> shape;
};

// Assembles the plate (grain along `grain`) with the beams and solves for the lowest
// `count` modes. Shapes are signed so that their net volume displacement is positive.
PlateModes solvePlate(const PlateGrid& grid, const PlateStiffness& stiffness, Point grain,
                      double surfaceDensity, const std::vector<BeamPiece>& beams, int count);

// A mode shape at any point of the plane (bilinear between nodes, 0 at clamped nodes).
double shapeAt(const PlateGrid& grid, const Eigen::VectorXd& shape, Point p);

} // namespace norva::boardgen
