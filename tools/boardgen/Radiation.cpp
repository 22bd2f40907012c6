#include "tools/boardgen/Radiation.h"

#include "dsp/MathConstants.h"
#include "tools/boardgen/Materials.h"

#include <Eigen/Cholesky>

#include <cmath>
#include <map>
#include <utility>

namespace norva::boardgen {
namespace {

using norva::dsp::pi;

// A patch of the board: its volume displacement per unit modal displacement and centre.
struct Patch {
  double volume = 0;
  double x = 0, y = 0;
  int nodes = 0;
};

std::vector<Patch> patches(const PlateGrid& grid, const Eigen::VectorXd& shape) {
  // Patches of 3 x 3 nodes (0.06 m): small against the shortest sound wavelength of the
  // modal range (0.29 m at 1.2 kHz) and against the modes' bending wavelengths.
  std::map<std::pair<int, int>, Patch> byBlock;
  const double area = grid.spacing * grid.spacing;
  for (std::size_t u = 0; u < grid.unknownCount(); ++u) {
    const int node = grid.dofNode[u];
    const int c = node % grid.columns;
    const int r = node / grid.columns;
    Patch& patch = byBlock[{r / 3, c / 3}];
    patch.volume += shape[static_cast<Eigen::Index>(u)] * area;
    patch.x += grid.x(c);
    patch.y += grid.y(r);
    ++patch.nodes;
  }
  std::vector<Patch> list;
  for (auto& [block, patch] : byBlock) {
    patch.x /= patch.nodes;
    patch.y /= patch.nodes;
    list.push_back(patch);
  }
  return list;
}

double distance(SpacePoint p, Point c) {
  return std::sqrt((p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) + p.z * p.z);
}

double fitCost(SpacePoint p, const std::array<Point, 4>& centres,
               const std::array<double, 4>& distances) {
  double cost = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    const double r = distance(p, centres[i]) - distances[i];
    cost += r * r;
  }
  return cost;
}

} // namespace

double radiationLossFactor(const PlateGrid& grid, const Eigen::VectorXd& shape, double omega) {
  // Mutual radiation resistance of two baffled point sources of volume velocity:
  // rho c k^2 / (2 pi) * sin(k r) / (k r). The mode's power at unit modal velocity amplitude
  // over omega times its energy (modal mass 1) is the loss factor.
  const std::vector<Patch> list = patches(grid, shape);
  const double k = omega / materials::kSoundSpeed;
  double sum = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    sum += list[i].volume * list[i].volume;
    for (std::size_t j = i + 1; j < list.size(); ++j) {
      const double kr = k * std::hypot(list[i].x - list[j].x, list[i].y - list[j].y);
      sum += 2.0 * list[i].volume * list[j].volume * std::sin(kr) / kr;
    }
  }
  const double resistance = materials::kAirDensity * materials::kSoundSpeed * k * k / (2.0 * pi);
  return resistance * sum / omega;
}

SpacePoint fitMicrophone(const std::array<Point, 4>& centres,
                         const std::array<double, 4>& distances) {
  double minX = centres[0].x, maxX = centres[0].x, minY = centres[0].y, maxY = centres[0].y;
  for (const Point& c : centres) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  // Levenberg-Marquardt from a fixed set of starting points; the best end point wins.
  SpacePoint best;
  double bestCost = INFINITY;
  // Starts: half a metre beyond either end of the centres, or midway, at three heights.
  const double startX[] = {minX - 0.5, 0.5 * (minX + maxX), maxX + 0.5};
  const double startY[] = {minY - 0.5, 0.5 * (minY + maxY), maxY + 0.5};
  for (double x0 : startX) {
    for (double y0 : startY) {
      for (double z0 : {0.3, 1.0, 2.5}) {
        SpacePoint p{x0, y0, z0};
        double cost = fitCost(p, centres, distances);
        double damping = 1e-3;
        for (int iteration = 0; iteration < 200; ++iteration) {
          Eigen::Matrix3d jtj = Eigen::Matrix3d::Zero();
          Eigen::Vector3d jtr = Eigen::Vector3d::Zero();
          for (std::size_t i = 0; i < 4; ++i) {
            const double d = std::max(distance(p, centres[i]), 1e-9);
            const Eigen::Vector3d gradient((p.x - centres[i].x) / d, (p.y - centres[i].y) / d,
                                           p.z / d);
            jtj += gradient * gradient.transpose();
            jtr += gradient * (d - distances[i]);
          }
          Eigen::Matrix3d system = jtj;
          system.diagonal() += damping * (jtj.diagonal().array() + 1e-9).matrix();
          const Eigen::Vector3d step = system.ldlt().solve(-jtr);
          const SpacePoint trial{p.x + step[0], p.y + step[1], std::abs(p.z + step[2])};
          const double trialCost = fitCost(trial, centres, distances);
          if (trialCost < cost) {
            const bool settled = cost - trialCost < 1e-16;
            p = trial;
            cost = trialCost;
            damping = std::max(damping * 0.3, 1e-12);
            if (settled)
              break;
          } else {
            damping *= 10.0;
            if (damping > 1e12)
              break;
          }
        }
        if (cost < bestCost) {
          bestCost = cost;
          best = p;
        }
      }
    }
  }
  return best;
}

std::complex<double> modalPressure(const PlateGrid& grid, const Eigen::VectorXd& shape,
                                   double omega, SpacePoint microphone) {
  // p = -(omega^2 rho / 2 pi) * integral of w e^(-ikR) / R over the board, w the mode shape.
  const double k = omega / materials::kSoundSpeed;
  std::complex<double> sum = 0;
  for (std::size_t u = 0; u < grid.unknownCount(); ++u) {
    const int node = grid.dofNode[u];
    const Point p{grid.x(node % grid.columns), grid.y(node / grid.columns)};
    // A microphone never sits on the board; the floor only guards the integral.
    const double r = std::max(distance(microphone, p), 0.5 * grid.spacing);
    sum += shape[static_cast<Eigen::Index>(u)] * std::polar(1.0 / r, -k * r);
  }
  const double area = grid.spacing * grid.spacing;
  return -omega * omega * materials::kAirDensity / (2.0 * pi) * area * sum;
}

} // namespace norva::boardgen
