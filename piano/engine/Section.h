// What the engine hands the instrument body for every section: eight signals of the same
// length, valid until the engine renders its next section.
#pragma once

#include "piano/model/Keyboard.h"

#include <array>
#include <span>

namespace norva::piano {

// The eight signals of one engine section.
struct Section {
  std::span<float> soundboardLeft, soundboardRight; // board, frame and action noise
  std::array<std::span<float>, kZones> zones;       // direct sound radiated per zone
  std::span<float> directLeft, directRight;         // panned direct string sound
};

} // namespace norva::piano
