// Per-partial output levels of the three models: the "partials" tables of the board documents.
#pragma once

#include "piano/model/ModelKind.h"

#include <vector>

namespace norva::boardgen {

// One row of 48 levels (dB, partials 1 to 48) for each key from 21 to 108: the voicing of the
// strings' spectrum, fitted to recordings of a real grand (tools/calibrate/sound.py). What the
// fit corrects (the felt's spectrum, the way real strings and bridge pass their partials on) is
// common to pianos, so every model takes the same correction on top of its own physics.
std::vector<std::vector<double>> partialLevelsDb(piano::ModelKind kind);

} // namespace norva::boardgen
