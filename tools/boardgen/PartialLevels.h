// Per-partial output levels of the three models: the "partials" tables of the board documents.
#pragma once

#include "piano/ModelKind.h"

#include <vector>

namespace norva::boardgen {

// One row of 48 levels (dB, partials 1 to 48) for each key from 21 to 108. A gentle lift of
// the partials above 2 kHz, rising with their frequency, that restores the presence of the
// upper partials a microphone picks up from the strings' and hammers' high-frequency motion.
std::vector<std::vector<double>> partialLevelsDb(piano::ModelKind kind);

} // namespace norva::boardgen
