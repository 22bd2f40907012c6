/*
 * Lays out every key's string in the plane from the note design and the spec, decides which bridge
 * carries a key, and measures polygons: containment, edge distance, area, perimeter, centroid and
 * principal axis. Every polygon routine treats the vertex list as closed, joining the last vertex
 * back to the first. The area moments feed both the centroid and the long axis. bridgeTangent
 * reads the string ends that layoutStrings produced, so the layout must come first.
 */
#include "tools/boardgen/Geometry.h"

#include "piano/model/PianoModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norva::boardgen {

StringLayout layoutStrings(const ModelSpec& spec) {
  StringLayout layout;
  const piano::ScaleDesign& design = piano::scaleDesign(spec.kind);
  const double bassAngle = spec.bassAngleDegrees * std::numbers::pi / 180.0;
  for (int k = 0; k < kKeyCount; ++k) {
    // Key index 0 is note 21 and index 87 is note 108.
    const int note = k + 21;
    const double length = piano::computeNote(design, note, 440.0).length;
    // Keyboard ends are spread evenly, so index 0 sits at firstStringX and index 87 at
    // lastStringX; for the small grand, x = 0.45 + 0.91 k / 87.
    const double x =
        spec.firstStringX + (spec.lastStringX - spec.firstStringX) * k / (kKeyCount - 1.0);
    // The angle is measured from the +y direction, so sin gives the sideways offset of the bridge
    // end; strings on the other bridge run straight along y.
    const double angle = bridgeOf(spec, k) == 0 ? bassAngle : 0.0;
    const auto i = static_cast<std::size_t>(k);
    layout.length[i] = length;
    layout.start[i] = {x, 0.01};
    layout.end[i] = {x + length * std::sin(angle), 0.01 + length * std::cos(angle)};
  }
  return layout;
}

int bridgeOf(const ModelSpec& spec, int keyIndex) {
  // Only the bass bridge's last key decides; for the small grand, index 25 (note 46) gives 0 and
  // index 26 (note 47) gives 1.
  return keyIndex + 21 <= spec.bridgeLastKey[0] ? 0 : 1;
}

bool insidePolygon(const std::vector<Point>& polygon, Point p) {
  bool inside = false;
  const std::size_t n = polygon.size();
  // j trails i and starts at the last vertex, so the closing edge is tested first.
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const Point a = polygon[i];
    const Point b = polygon[j];
    // This counts only edges whose y-range straddles p.y, which also skips horizontal edges before
    // the division below.
    if ((a.y > p.y) != (b.y > p.y)) {
      const double crossing = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
      // A ray cast towards +x flips the state at each edge it crosses.
      if (p.x < crossing)
        inside = !inside;
    }
  }
  return inside;
}

double distanceToPolygon(const std::vector<Point>& polygon, Point p) {
  double best = INFINITY;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = polygon[i];
    const Point b = polygon[(i + 1) % n];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // t projects p onto the edge and is clamped, so points beyond an end measure to that vertex.
    const double t =
        std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
  }
  return best;
}

double polygonArea(const std::vector<Point>& polygon) {
  double twice = 0.0;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point a = polygon[i];
    const Point b = polygon[(i + 1) % n];
    // This is the shoelace sum; abs makes the result independent of the outline's orientation.
    twice += a.x * b.y - b.x * a.y;
  }
  return std::abs(twice) * 0.5;
}

double polygonPerimeter(const std::vector<Point>& polygon) {
  double sum = 0.0;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i)
    sum += std::hypot(polygon[(i + 1) % n].x - polygon[i].x, polygon[(i + 1) % n].y - polygon[i].y);
  return sum;
}

namespace {

// Area moments of a polygon: area A and the integrals of x, y, x^2, y^2, xy (signed by
// orientation, normalised to a positive area).
struct Moments {
  double a = 0, x = 0, y = 0, xx = 0, yy = 0, xy = 0;
};

Moments moments(const std::vector<Point>& polygon) {
  Moments m;
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point p = polygon[i];
    const Point q = polygon[(i + 1) % n];
    // c is twice the signed area of the triangle formed by the origin, p and q, and each moment
    // adds this edge's share.
    const double c = p.x * q.y - q.x * p.y;
    m.a += c / 2.0;
    m.x += (p.x + q.x) * c / 6.0;
    m.y += (p.y + q.y) * c / 6.0;
    m.xx += (p.x * p.x + p.x * q.x + q.x * q.x) * c / 12.0;
    m.yy += (p.y * p.y + p.y * q.y + q.y * q.y) * c / 12.0;
    m.xy += (p.x * q.y + 2 * p.x * p.y + 2 * q.x * q.y + q.x * p.y) * c / 24.0;
  }
  // A clockwise outline gives a negative area. Flipping every moment together keeps the ratios
  // used below unchanged.
  if (m.a < 0) {
    m.a = -m.a;
    m.x = -m.x;
    m.y = -m.y;
    m.xx = -m.xx;
    m.yy = -m.yy;
    m.xy = -m.xy;
  }
  return m;
}

} // namespace

Point polygonCentroid(const std::vector<Point>& polygon) {
  const Moments m = moments(polygon);
  return {m.x / m.a, m.y / m.a};
}

Point longAxis(const std::vector<Point>& polygon) {
  const Moments m = moments(polygon);
  const double cx = m.x / m.a;
  const double cy = m.y / m.a;
  // Central second moments; the long axis is the eigenvector of the larger one.
  const double sxx = m.xx / m.a - cx * cx;
  const double syy = m.yy / m.a - cy * cy;
  const double sxy = m.xy / m.a - cx * cy;
  // With sxy = 0 and sxx > syy the angle is 0, giving the axis (1, 0).
  const double angle = 0.5 * std::atan2(2.0 * sxy, sxx - syy);
  Point axis{std::cos(angle), std::sin(angle)};
  // The eigenvector's sign is arbitrary, so it is fixed to point towards +x.
  if (axis.x < 0) {
    axis.x = -axis.x;
    axis.y = -axis.y;
  }
  return axis;
}

Point bridgeTangent(const ModelSpec& spec, const StringLayout& strings, int keyIndex) {
  const int bridge = bridgeOf(spec, keyIndex);
  const int first = spec.bridgeFirstKey[static_cast<std::size_t>(bridge)] - 21;
  const int last = spec.bridgeLastKey[static_cast<std::size_t>(bridge)] - 21;
  // The neighbours are clamped to the key's own bridge, so the bridge's end keys use a one-sided
  // difference; index 0, for example, uses ends 0 and 1.
  const int a = std::max(first, keyIndex - 1);
  const int b = std::min(last, keyIndex + 1);
  const Point p = strings.end[static_cast<std::size_t>(a)];
  const Point q = strings.end[static_cast<std::size_t>(b)];
  const double length = std::hypot(q.x - p.x, q.y - p.y);
  return {(q.x - p.x) / length, (q.y - p.y) / length};
}

} // namespace norva::boardgen
