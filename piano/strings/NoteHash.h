// Deterministic per-note pseudo-random numbers for the small irregularities of real strings.
#pragma once

#include <cmath>

namespace norva::piano {

// A value in [0, 1) from a note number and an offset that names the use (string, partial):
// frac(sin(note * 12.9898 + offset) * 43758.5453).
inline double noteHash(int note, double offset) {
  const double x = std::sin(note * 12.9898 + offset) * 43758.5453;
  return x - std::floor(x);
}

} // namespace norva::piano
