// The one guard between a parameter's stored value and the instrument: whatever a host's
// automation, a state, a preset, the app's settings or a mapped MIDI controller left in a
// parameter, the engine only ever sees a finite value inside the parameter's range.
#pragma once

#include <algorithm>
#include <cmath>

namespace norva::piano {

// The value the instrument plays for a stored `raw` value: NaN and infinities keep
// `lastGood`, values outside minimum..maximum are clamped, subnormal values read as 0 (then
// clamped), everything else passes unchanged.
inline float guardedValue(float raw, float lastGood, float minimum, float maximum) noexcept {
  if (!std::isfinite(raw))
    return lastGood;
  if (std::fpclassify(raw) == FP_SUBNORMAL)
    raw = 0.0f;
  return std::clamp(raw, minimum, maximum);
}

} // namespace norva::piano
