// Published material data used by the board generator.
#pragma once

#include "tools/boardgen/Plate.h"

namespace norva::boardgen::materials {

// Sitka spruce at 12 % moisture (USDA Wood Handbook, FPL-GTR-190, 2010: E_L 10.8 GPa,
// E_R / E_L 0.078, G_LR / E_L 0.064, nu_LR 0.372, specific gravity 0.40 -> about
// 440 kg/m^3 at 12 % moisture).
inline constexpr Spruce spruce{10.8e9, 0.078 * 10.8e9, 0.064 * 10.8e9, 0.372, 440.0};

// Sugar maple for the bridges (same handbook: E 12.6 GPa, about 705 kg/m^3).
inline constexpr double kMapleModulus = 12.6e9;
inline constexpr double kMapleDensity = 705.0;

// Grey cast iron of the frame (EN-GJL-250: E about 105 GPa, 7200 kg/m^3).
inline constexpr double kIronModulus = 105e9;
inline constexpr double kIronDensity = 7200.0;

// Air at about 20 degrees C (the same values the body response uses).
inline constexpr double kAirDensity = 1.2;   // kg/m^3
inline constexpr double kSoundSpeed = 343.0; // m/s

} // namespace norva::boardgen::materials
