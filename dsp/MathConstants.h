// The mathematical constants of the signal code, defined once.
#pragma once

#include <numbers>

namespace norva::dsp {

// The circle constant in double precision (designs and coefficients are computed in double).
inline constexpr double pi = std::numbers::pi;

} // namespace norva::dsp
