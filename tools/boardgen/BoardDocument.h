// Writes a board document ("norva-corvel-board", version 1) as JSON text.
#pragma once

#include "tools/boardgen/BoardModel.h"
#include "tools/boardgen/ModelSpec.h"

#include <string>

namespace norva::boardgen {

// The complete document of a model. Numbers are rounded to a fixed number of significant
// digits so that the text is the same on every run.
std::string boardDocument(const ModelSpec& spec, const GeneratedBoard& board);

} // namespace norva::boardgen
