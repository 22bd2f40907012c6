// The physical model of a board: the plate with its ribs and bridges, its modes, losses,
// high-frequency mobility, radiation and knock shapes. Constants are explained in
// docs/boards.md.
#include "tools/boardgen/BoardModel.h"

#include "dsp/MathConstants.h"
#include "tools/boardgen/Materials.h"
#include "tools/boardgen/Plate.h"
#include "tools/boardgen/Radiation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace norva::boardgen {
namespace {

using norva::dsp::pi;
constexpr double gridSpacing = 0.02;  // m, the board's discretisation
constexpr double pieceLength = 0.005; // m, sampling step of ribs and bridges
// Width of board that a bridge stiffens and that counts as the flange of a rib or bridge:
// about half a bending wavelength of the board near the top of the modal range.
constexpr double kStiffenedWidth = 0.1;
// Loss factors: the board's internal damping (spruce along and across the grain, with its
// varnish, about 0.006 to 0.02) and the share of bending energy the heavy glued rim takes
// from every wave that hits it.
constexpr double kInternalLoss = 0.01;
constexpr double kRimAbsorption = 0.1;

Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
Point operator*(double s, Point a) {
  return {s * a.x, s * a.y};
}
double dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}

// Extra bending stiffness (N m^2) of a beam glued on the board: its own EI plus the
// parallel-axis term of the beam and a flange of board working together about their
// common neutral axis.
double gluedBeamStiffness(double beamModulus, Section section, double flangeModulus,
                          double flangeWidth, double thickness) {
  const double own = beamModulus * section.width * std::pow(section.height, 3) / 12.0;
  const double beamAxial = beamModulus * section.width * section.height;
  const double flangeAxial = flangeModulus * flangeWidth * thickness;
  const double lever = 0.5 * (section.height + thickness);
  return own + beamAxial * flangeAxial / (beamAxial + flangeAxial) * lever * lever;
}

// The board's layout of ribs: grain coordinates (relative to the centroid) of the rib
// centre lines, evenly spaced and centred on the board.
std::vector<double> ribOffsets(const ModelSpec& spec, Point centre, Point grain) {
  double low = INFINITY, high = -INFINITY;
  for (const Point& p : spec.outline) {
    const double s = dot(Point{p.x - centre.x, p.y - centre.y}, grain);
    low = std::min(low, s);
    high = std::max(high, s);
  }
  const int count = static_cast<int>(std::floor((high - low) / spec.ribSpacing));
  std::vector<double> offsets;
  const double first = 0.5 * (low + high) - 0.5 * (count - 1) * spec.ribSpacing;
  for (int i = 0; i < count; ++i)
    offsets.push_back(first + i * spec.ribSpacing);
  return offsets;
}

Section blendSection(Section a, Section b, double t) {
  return {a.width + (b.width - a.width) * t, a.height + (b.height - a.height) * t};
}

// The bridge's cross-section under key k: the bass bridge is uniform, the long bridge
// tapers from its bass end to the treble.
Section bridgeSection(const ModelSpec& spec, double keyIndex) {
  if (keyIndex + 21 <= spec.bridgeLastKey[0])
    return spec.bassBridge;
  const double first = spec.bridgeFirstKey[1] - 21;
  const double last = spec.bridgeLastKey[1] - 21;
  return blendSection(spec.longBridgeBass, spec.longBridgeTreble,
                      std::clamp((keyIndex - first) / (last - first), 0.0, 1.0));
}

double bridgeStiffness(const ModelSpec& spec, Section section, Point tangent, Point grain) {
  return gluedBeamStiffness(materials::kMapleModulus, section,
                            inPlaneModulus(materials::spruce, dot(tangent, grain)), kStiffenedWidth,
                            spec.boardThickness);
}

double ribStiffness(const ModelSpec& spec) {
  // A rib runs across the grain, so its flange is the board's weak direction.
  return gluedBeamStiffness(materials::spruce.longitudinalModulus, spec.rib,
                            materials::spruce.radialModulus, spec.ribSpacing, spec.boardThickness);
}

std::vector<BeamPiece> ribPieces(const ModelSpec& spec, Point centre, Point grain,
                                 const std::vector<double>& offsets) {
  const Point across{-grain.y, grain.x};
  double reach = 0;
  for (const Point& p : spec.outline)
    reach = std::max(reach, std::hypot(p.x - centre.x, p.y - centre.y));
  const double stiffness = ribStiffness(spec);
  const double massPerLength = materials::spruce.density * spec.rib.width * spec.rib.height;
  std::vector<BeamPiece> pieces;
  const int steps = static_cast<int>(std::ceil(reach / pieceLength));
  for (double offset : offsets) {
    for (int i = -steps; i < steps; ++i) {
      const Point p = centre + offset * grain + ((i + 0.5) * pieceLength) * across;
      // Ribs end in the rim's clamped border.
      if (!insidePolygon(spec.outline, p) || distanceToPolygon(spec.outline, p) < 0.5 * gridSpacing)
        continue;
      pieces.push_back({p, across, stiffness * pieceLength, massPerLength * pieceLength});
    }
  }
  return pieces;
}

std::vector<BeamPiece> bridgePieces(const ModelSpec& spec, const StringLayout& strings,
                                    Point grain) {
  std::vector<BeamPiece> pieces;
  for (std::size_t b = 0; b < spec.bridgeFirstKey.size(); ++b) {
    const int first = spec.bridgeFirstKey[b] - 21;
    const int last = spec.bridgeLastKey[b] - 21;
    for (int k = first; k < last; ++k) {
      const Point a = strings.end[static_cast<std::size_t>(k)];
      const Point c = strings.end[static_cast<std::size_t>(k + 1)];
      const double length = std::hypot(c.x - a.x, c.y - a.y);
      const Point tangent{(c.x - a.x) / length, (c.y - a.y) / length};
      const int count = std::max(1, static_cast<int>(std::ceil(length / pieceLength)));
      for (int j = 0; j < count; ++j) {
        const double t = (j + 0.5) / count;
        const Section section = bridgeSection(spec, k + t);
        const double piece = length / count;
        pieces.push_back({a + t * Point{c.x - a.x, c.y - a.y}, tangent,
                          bridgeStiffness(spec, section, tangent, grain) * piece,
                          materials::kMapleDensity * section.width * section.height * piece});
      }
    }
  }
  return pieces;
}

// Infinite-plate point mobility 1 / (8 sqrt(D m'')) with the board locally stiffened and
// loaded by the bridge (over the stiffened width) and by the ribs near the point (each
// spread by a triangular window of the stiffened width).
double highMobility(const ModelSpec& spec, const StringLayout& strings, int key, Point centre,
                    Point grain, const std::vector<double>& ribs) {
  const PlateStiffness plate = plateStiffness(materials::spruce, spec.boardThickness);
  const Point across{-grain.y, grain.x};
  const Point p = strings.end[static_cast<std::size_t>(key)];
  const Point tangent = bridgeTangent(spec, strings, key);
  const Section section = bridgeSection(spec, key);

  const double bridge = bridgeStiffness(spec, section, tangent, grain) / kStiffenedWidth;
  const double along = dot(tangent, grain);
  const double crossing = dot(tangent, across);
  const double position = dot(Point{p.x - centre.x, p.y - centre.y}, grain);
  double ribWindow = 0;
  for (double offset : ribs)
    ribWindow +=
        std::max(0.0, 1.0 - std::abs(position - offset) / kStiffenedWidth) / kStiffenedWidth;

  const double stiffAlong = plate.alongGrain + bridge * along * along;
  const double stiffAcross =
      plate.acrossGrain + ribStiffness(spec) * ribWindow + bridge * crossing * crossing;
  const double massPerArea =
      materials::spruce.density * spec.boardThickness +
      materials::kMapleDensity * section.width * section.height / kStiffenedWidth +
      materials::spruce.density * spec.rib.width * spec.rib.height * ribWindow;
  return 1.0 / (8.0 * std::sqrt(std::sqrt(stiffAlong * stiffAcross) * massPerArea));
}

// Loss factor of the rim: a bending wave of group speed c_g crosses the board (area A,
// perimeter P) and loses the absorbed share at every hit of the rim:
// eta = absorption * c_g * P / (pi * omega * A).
double rimLossFactor(const ModelSpec& spec, double omega) {
  const PlateStiffness plate = plateStiffness(materials::spruce, spec.boardThickness);
  const double ribs = ribStiffness(spec) / spec.ribSpacing;
  const double stiffness = std::sqrt(plate.alongGrain * (plate.acrossGrain + ribs));
  const double massPerArea =
      materials::spruce.density *
      (spec.boardThickness + spec.rib.width * spec.rib.height / spec.ribSpacing);
  const double groupSpeed = 2.0 * std::pow(omega * omega * stiffness / massPerArea, 0.25);
  return kRimAbsorption * groupSpeed * polygonPerimeter(spec.outline) /
         (pi * omega * polygonArea(spec.outline));
}

// Zone z's keys: those nearer to its centre key than to the neighbouring centres.
std::pair<int, int> zoneKeys(const ModelSpec& spec, std::size_t z) {
  const int first = z == 0 ? 21 : (spec.zones[z - 1].centreKey + spec.zones[z].centreKey) / 2 + 1;
  const int last = z == 3 ? 108 : (spec.zones[z].centreKey + spec.zones[z + 1].centreKey) / 2;
  return {first, last};
}

std::vector<double> knockShape(const ModelSpec& spec, const StringLayout& strings,
                               const PlateGrid& grid, const PlateModes& modes, std::size_t z) {
  const auto [firstNote, lastNote] = zoneKeys(spec, z);
  const double halfPitch = 0.5 * (spec.lastStringX - spec.firstStringX) / (kKeyCount - 1.0);
  const double left = strings.start[static_cast<std::size_t>(firstNote - 21)].x - halfPitch;
  const double right = strings.start[static_cast<std::size_t>(lastNote - 21)].x + halfPitch;
  std::vector<Eigen::Index> nodes;
  for (std::size_t u = 0; u < grid.unknownCount(); ++u) {
    const int node = grid.dofNode[u];
    const double x = grid.x(node % grid.columns);
    const double y = grid.y(node / grid.columns);
    if (x >= left && x <= right && y >= spec.knockStripNear && y <= spec.knockStripFar)
      nodes.push_back(static_cast<Eigen::Index>(u));
  }
  if (nodes.empty())
    throw std::runtime_error("knock strip of zone holds no board");
  std::vector<double> shape;
  for (const Eigen::VectorXd& mode : modes.shape) {
    double sum = 0;
    for (Eigen::Index u : nodes)
      sum += mode[u];
    shape.push_back(sum / static_cast<double>(nodes.size()));
  }
  return shape;
}

} // namespace

std::vector<double> mapLogRange(const std::vector<double>& values, double first, double last) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  if (!(*low > 0.0) || !(*high > *low))
    throw std::runtime_error("values cannot be mapped onto a range");
  const double exponent = std::log(last / first) / std::log(*high / *low);
  std::vector<double> mapped;
  for (double v : values)
    mapped.push_back(first * std::pow(v / *low, exponent));
  mapped[static_cast<std::size_t>(low - values.begin())] = first;
  mapped[static_cast<std::size_t>(high - values.begin())] = last;
  return mapped;
}

std::array<KeyPortEntry, kKeyCount> keyPortsFor(const std::array<int, 12>& portKeys) {
  std::array<KeyPortEntry, kKeyCount> entries{};
  for (int k = 0; k < kKeyCount; ++k) {
    const int note = k + 21;
    KeyPortEntry& entry = entries[static_cast<std::size_t>(k)];
    for (int i = 0; i < 12; ++i) {
      if (note == portKeys[static_cast<std::size_t>(i)]) {
        entry = {i, i, 0.0};
        break;
      }
      if (i < 11 && note > portKeys[static_cast<std::size_t>(i)] &&
          note < portKeys[static_cast<std::size_t>(i + 1)]) {
        const double span =
            portKeys[static_cast<std::size_t>(i + 1)] - portKeys[static_cast<std::size_t>(i)];
        entry = {i, i + 1, (note - portKeys[static_cast<std::size_t>(i)]) / span};
        break;
      }
    }
  }
  return entries;
}

std::vector<double> frameResonances(const ModelSpec& spec) {
  // Each bar of the frame bends freely in and out of the frame's plane (a free-free beam:
  // f = (beta L)^2 / (2 pi L^2) * sqrt(E I / (rho A)), with sqrt(I / A) = depth / sqrt(12)).
  // Bars are 70 mm deep in the plane and 35 mm thick across it.
  constexpr double kBetaL[] = {4.730041,  7.853205,  10.995608, 14.137165,
                               17.278760, 20.420352, 23.561945, 26.703538};
  constexpr double kDepths[] = {0.070, 0.035};
  const double waveSpeed = std::sqrt(materials::kIronModulus / materials::kIronDensity);
  std::vector<double> raw;
  for (double length : spec.frameBarMeters)
    for (double depth : kDepths)
      for (double b : kBetaL)
        raw.push_back(b * b / (2.0 * pi * length * length) * waveSpeed * depth / std::sqrt(12.0));
  std::sort(raw.begin(), raw.end());
  raw.resize(static_cast<std::size_t>(spec.frameModeCount));
  return mapLogRange(raw, spec.lowestFrameHz, spec.highestFrameHz);
}

GeneratedBoard buildBoard(const ModelSpec& spec) {
  GeneratedBoard board;
  board.strings = layoutStrings(spec);
  const Point grain = longAxis(spec.outline);
  const Point centre = polygonCentroid(spec.outline);
  const std::vector<double> ribs = ribOffsets(spec, centre, grain);

  std::vector<BeamPiece> beams = ribPieces(spec, centre, grain, ribs);
  const std::vector<BeamPiece> bridges = bridgePieces(spec, board.strings, grain);
  beams.insert(beams.end(), bridges.begin(), bridges.end());

  const PlateGrid grid = makeGrid(spec.outline, gridSpacing);
  const PlateModes modes =
      solvePlate(grid, plateStiffness(materials::spruce, spec.boardThickness), grain,
                 materials::spruce.density * spec.boardThickness, beams, spec.modeCount);
  board.frequencyHz = mapLogRange(modes.frequencyHz, spec.lowestModeHz, spec.highestModeHz);
  board.unknowns = grid.unknownCount();
  board.rawLowestHz = modes.frequencyHz.front();
  board.rawHighestHz = modes.frequencyHz.back();
  const std::size_t n = board.frequencyHz.size();

  std::vector<double> rawQ;
  for (std::size_t m = 0; m < n; ++m) {
    const double omega = 2.0 * pi * board.frequencyHz[m];
    const double loss = kInternalLoss + radiationLossFactor(grid, modes.shape[m], omega) +
                        rimLossFactor(spec, omega);
    rawQ.push_back(1.0 / loss);
  }
  board.q = mapLogRange(rawQ, spec.lowestQ, spec.highestQ);
  board.rawLowestQ = *std::min_element(rawQ.begin(), rawQ.end());
  board.rawHighestQ = *std::max_element(rawQ.begin(), rawQ.end());

  board.keyShape.assign(kKeyCount, std::vector<double>(n));
  for (int k = 0; k < kKeyCount; ++k) {
    for (std::size_t m = 0; m < n; ++m)
      board.keyShape[static_cast<std::size_t>(k)][m] =
          shapeAt(grid, modes.shape[m], board.strings.end[static_cast<std::size_t>(k)]);
    board.keyMobilityHigh[static_cast<std::size_t>(k)] =
        highMobility(spec, board.strings, k, centre, grain, ribs);
  }
  for (std::size_t p = 0; p < 12; ++p)
    board.portShape[p] = board.keyShape[static_cast<std::size_t>(spec.portKeys[p] - 21)];
  board.keyPorts = keyPortsFor(spec.portKeys);

  // Zone centres: where the centre key's strings meet the bridge, the point from which the
  // zone's sound leaves the board.
  std::array<Point, 4> centres{};
  for (std::size_t z = 0; z < 4; ++z)
    centres[z] = board.strings.end[static_cast<std::size_t>(spec.zones[z].centreKey - 21)];
  for (std::size_t set = 0; set < 2; ++set) {
    for (std::size_t side = 0; side < 2; ++side) {
      std::array<double, 4> distances{};
      for (std::size_t z = 0; z < 4; ++z)
        distances[z] = spec.zones[z].microphones[set][side].distance;
      const SpacePoint microphone = fitMicrophone(centres, distances);
      double mismatch = 0;
      for (std::size_t z = 0; z < 4; ++z) {
        const double d =
            std::sqrt(std::pow(microphone.x - centres[z].x, 2) +
                      std::pow(microphone.y - centres[z].y, 2) + microphone.z * microphone.z);
        mismatch += (d - distances[z]) * (d - distances[z]);
      }
      board.microphones[set][side] = {microphone.x, microphone.y, microphone.z,
                                      std::sqrt(mismatch / 4.0)};
      auto& [re, im] = board.radiation[set][side];
      for (std::size_t m = 0; m < n; ++m) {
        const std::complex<double> p =
            modalPressure(grid, modes.shape[m], 2.0 * pi * board.frequencyHz[m], microphone);
        re.push_back(p.real());
        im.push_back(p.imag());
      }
    }
  }
  for (std::size_t z = 0; z < 4; ++z)
    board.knockShape[z] = knockShape(spec, board.strings, grid, modes, z);
  board.frameHz = frameResonances(spec);
  return board;
}

} // namespace norva::boardgen
