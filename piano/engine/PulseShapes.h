// The raised-cosine shapes of the engine's knock pulses, computed once for the lengths in use
// so that a note-on does not evaluate a cosine for every sample of every pulse.
#pragma once

#include "dsp/MathConstants.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <span>

namespace norva::piano {

// Shapes 1 - cos(2 pi (j + 0.5) / n), j = 0 .. n-1, for a few pulse lengths n.
class PulseShapes {
public:
  static constexpr std::size_t kSlots = 4;
  static constexpr int kMaxLength = 4096; // the engine's pulse ring

  // Sample j of the shape of length n.
  static double value(int j, int n) noexcept {
    return 1.0 - std::cos(2.0 * dsp::pi * (j + 0.5) / n);
  }

  // Computes the shapes of these lengths (at most kSlots; longer ones are left out).
  void prepare(std::span<const int> lengths) noexcept {
    std::size_t slot = 0;
    for (const int n : lengths) {
      if (slot == kSlots || n < 1 || n > kMaxLength)
        continue;
      shapes[slot].length = n;
      for (int j = 0; j < n; ++j)
        shapes[slot].values[static_cast<std::size_t>(j)] = value(j, n);
      ++slot;
    }
    for (; slot < kSlots; ++slot)
      shapes[slot].length = 0;
  }

  // The shape of length n, or null when it was not prepared.
  const double* find(int n) const noexcept {
    for (const Shape& shape : shapes)
      if (shape.length == n)
        return shape.values.data();
    return nullptr;
  }

private:
  struct Shape {
    int length = 0;
    std::array<double, kMaxLength> values{};
  };
  std::array<Shape, kSlots> shapes{};
};

} // namespace norva::piano
