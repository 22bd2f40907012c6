// Per-key voicing levels of the three models: the "keyLevel" tables of the board documents.
#pragma once

#include "piano/model/ModelKind.h"

#include <array>

namespace norva::boardgen {

// Level of each key's soundboard and zone paths, dB, keys 21 to 108. Fitted by
// tools/calibrate/key_levels.py so that every key of the model sounds equally loud when struck
// mezzo-forte with the default settings (the top octave falling by 4 dB).
const std::array<double, 88>& keyLevelDb(piano::ModelKind kind);

} // namespace norva::boardgen
