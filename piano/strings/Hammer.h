// A piano hammer: a lumped mass hitting the strings through a nonlinear, hysteretic felt.
#pragma once

#include "piano/model/PianoModel.h"

namespace norva::piano {

// Hammer state along the strike direction; the string displacement uses the same axis.
class Hammer {
public:
  // Starts a stroke at `position` with the given speed (m/s).
  void strike(const HammerParameters& parameters, double speed, double position) noexcept;
  // Advances one sample against the string displacement under the hammer; returns the
  // contact force in newtons (0 in free flight or when inactive).
  double step(double stringDisplacement, double dt) noexcept;
  // True from the stroke until the hammer rebounds or 50 ms have passed.
  bool isActive() const noexcept { return active; }
  // Ends the stroke.
  void stop() noexcept { active = false; }
  // Time in contact with the strings during the latest stroke, seconds.
  double getLastContactSeconds() const noexcept { return contactSeconds; }
  // Felt stiffness K of the current stroke.
  double getStiffness() const noexcept { return stiffness; }
  // Hammer velocity, m/s.
  double getVelocity() const noexcept { return velocity; }
  // The shortest contact a stroke at `speed` can make: the felt's elastic bounce off a rigid
  // string, seconds (0 for a hammer that does not move).
  static double shortestContactSeconds(const HammerParameters& parameters, double speed) noexcept;

private:
  double mass = 0.003, stiffness = 4.5e9, exponent = 2.5, hysteresis = 2.5e-5;
  double position = 0.0;
  double velocity = 0.0;
  double lastCompressionPower = 0.0;
  double elapsed = 0.0;
  double contactSeconds = 0.0;
  bool active = false;
  bool touched = false;
};

} // namespace norva::piano
