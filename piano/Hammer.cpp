/*
 * Moves a struck hammer against a string: strike resets its state, then each step turns felt
 * compression into a force and updates velocity, then position.
 */
#include "piano/Hammer.h"

#include <cmath>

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
    // The rate term divides by dt, so dt must be positive; power rising from 0 to 1e-6 in 1e-5 s
    // adds hysteresis times 0.1 to the bracket.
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
    // A receding hammer counts as rebounded only after a first contact.
    if (touched && velocity < 0.0) {
      active = false; // rebounded off the strings
      return 0.0;
    }
  }
  if (elapsed > kMaxStroke)
    active = false;
  return force;
}

} // namespace norva::piano
