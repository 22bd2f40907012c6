// Plane geometry of a board: the case polygon, the strings' ends and the bridges.
#pragma once

#include "tools/boardgen/ModelSpec.h"

#include <array>
#include <vector>

namespace norva::boardgen {

constexpr int kKeyCount = 88;

// Where every key's strings run.
struct StringLayout {
  std::array<Point, kKeyCount> start{};   // keyboard end
  std::array<Point, kKeyCount> end{};     // bridge end
  std::array<double, kKeyCount> length{}; // m, speaking length from the note design
};

// The strings of a model: speaking lengths from the note design, keyboard ends evenly on
// y = 0.01, bass-bridge strings slanted towards the treble (overstrung), the rest straight.
StringLayout layoutStrings(const ModelSpec& spec);

// True when p lies inside the polygon (even-odd rule).
bool insidePolygon(const std::vector<Point>& polygon, Point p);
// Distance from p to the polygon's edges.
double distanceToPolygon(const std::vector<Point>& polygon, Point p);
// Area of a simple polygon.
double polygonArea(const std::vector<Point>& polygon);
// Length of the closed polygon's edges.
double polygonPerimeter(const std::vector<Point>& polygon);
// Centroid of the polygon's area.
Point polygonCentroid(const std::vector<Point>& polygon);
// Unit direction of the polygon's long axis (principal axis of its area), with x >= 0.
Point longAxis(const std::vector<Point>& polygon);

// Unit tangent of the bridge at key k (0..87), from its neighbours on the same bridge.
Point bridgeTangent(const ModelSpec& spec, const StringLayout& strings, int keyIndex);
// The bridge (0 bass, 1 long) that carries key k.
int bridgeOf(const ModelSpec& spec, int keyIndex);

} // namespace norva::boardgen
