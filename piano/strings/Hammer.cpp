#include "piano/strings/Hammer.h"

#include <cmath>
#include <numbers>

namespace norva::piano {

namespace {
// Longest stroke, seconds: a hammer that has not rebounded by then is taken off.
constexpr double kMaxStroke = 0.05;
} // namespace

void Hammer::strike(const HammerParameters& parameters, double speed, double start) noexcept {
  mass = parameters.mass;
  stiffness = parameters.stiffness;
  exponent = parameters.exponent;
  hysteresis = parameters.hysteresis;
  position = start;
  velocity = speed;
  lastCompressionPower = 0.0;
  elapsed = 0.0;
  contactSeconds = 0.0;
  active = true;
  touched = false;
}

double Hammer::step(double y, double dt) noexcept {
  if (!active)
    return 0.0;
  const double compression = position - y;
  double force = 0.0;
  if (compression > 0.0) {
    const double power = std::pow(compression, exponent);
    touched = true;
    contactSeconds += dt;
    elapsed += dt;
    force = stiffness * (power + hysteresis * (power - lastCompressionPower) / dt);
    if (force < 0.0)
      force = 0.0; // the felt cannot pull
    velocity -= dt * force / mass;
    position += dt * velocity;
    lastCompressionPower = power;
  } else {
    lastCompressionPower = 0.0;
    elapsed += dt;
    position += dt * velocity;
    if (touched && velocity < 0.0) {
      active = false; // rebounded off the strings
      return 0.0;
    }
  }
  if (elapsed > kMaxStroke)
    active = false;
  return force;
}

double Hammer::shortestContactSeconds(const HammerParameters& parameters, double speed) noexcept {
  if (!(speed > 0.0) || !(parameters.stiffness > 0.0) || !(parameters.mass > 0.0))
    return 0.0;
  // A mass on the spring F = K d^p: the energy m v^2 / 2 compresses the felt by
  // dm = ((p + 1) m v^2 / (2 K))^(1 / (p + 1)), and the bounce lasts
  // 2 dm / v * integral_0^1 du / sqrt(1 - u^(p + 1)) = 2 dm / v * sqrt(pi) G(1 + 1/q) / G(1/2 +
  // 1/q) with q = p + 1 (G the gamma function).
  const double q = parameters.exponent + 1.0;
  const double deepest =
      std::pow(q * parameters.mass * speed * speed / (2.0 * parameters.stiffness), 1.0 / q);
  const double integral =
      std::sqrt(std::numbers::pi) * std::tgamma(1.0 + 1.0 / q) / std::tgamma(0.5 + 1.0 / q);
  return 2.0 * deepest / speed * integral;
}

} // namespace norva::piano
