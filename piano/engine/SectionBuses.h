// The signals the engine's stages hand on to one another within a section: the keys' forces
// at the bridge ports, the knocks, the action's noise, and the eight signals of the section.
#pragma once

#include "piano/engine/SectionBlock.h"
#include "piano/model/Keyboard.h"

#include <array>

namespace norva::piano {

// The engine's rows of one section; each stage says which it reads and which it writes.
struct SectionBuses {
  std::array<SectionBlock, kPorts> ports{};  // string forces at the bridge ports, and port pulses
  std::array<SectionBlock, kZones> knocks{}; // knocks on the soundboard per zone
  SectionBlock frameKnock{};                 // knock pulses on the iron frame
  SectionBlock actionLeft{}, actionRight{};  // the action's noise
  std::array<SectionBlock, kZones> zones{};  // direct sound radiated per zone
  SectionBlock soundboardLeft{}, soundboardRight{}; // board, frame and action noise
  SectionBlock directLeft{}, directRight{};         // panned direct string sound
};

} // namespace norva::piano
