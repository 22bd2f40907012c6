// The player's settings of one block, gathered from the parameters by the table's bindings and
// handed whole to the parts that take them.
#pragma once

#include "piano/body/OutputSettings.h"
#include "piano/body/Perspective.h"
#include "piano/engine/EngineSettings.h"
#include "piano/model/ModelKind.h"
#include "piano/model/PianoModel.h"
#include "piano/model/Tuning.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace norva::piano {

// Everything the parameters set on the instrument in one block.
struct PianoSettings {
  ModelKind model = ModelKind::smallGrand; // the engine's model
  Voicing voicing;                         // the engine's voicing
  EngineSettings engine;                   // the engine's other settings
  Perspective perspective;                 // the body's listening position
  OutputSettings output;                   // the output stage
  TuningChoice tuning;                     // concert pitch, temperament and stretch
};

// Rounds to the nearest integer, halves to even (the default floating-point rounding mode).
inline int roundHalfEven(float value) noexcept {
  return static_cast<int>(std::nearbyint(value));
}

// The model of a model parameter's value (0, 1 or 2; the clamp only guards the enumeration).
inline ModelKind modelOfValue(float value) noexcept {
  return static_cast<ModelKind>(std::clamp(static_cast<int>(value), 0, kModelCount - 1));
}

// How far the lid is open for a value of the lid choice: closed, half open, open.
inline float lidOpeningOfValue(float value) noexcept {
  constexpr std::array<float, 3> opening = {0.0f, 0.6f, 1.0f};
  return opening[static_cast<std::size_t>(std::clamp(roundHalfEven(value), 0, 2))];
}

// A concert pitch parameter's value on its 0.1 Hz grid, exactly (440 Hz stays 440 Hz however
// the value travelled through the parameter's normalised range).
inline double concertPitchOfValue(float value) noexcept {
  return std::round(static_cast<double>(value) * 10.0) / 10.0;
}

// The index of a choice parameter's value, clamped to its `count` choices.
inline int choiceOfValue(float value, int count) noexcept {
  return std::clamp(roundHalfEven(value), 0, count - 1);
}

} // namespace norva::piano
