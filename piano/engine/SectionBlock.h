// One signal row of a section: room for the longest section the engine renders.
#pragma once

#include "piano/model/Keyboard.h"

#include <array>

namespace norva::piano {

// A section-long signal row.
using SectionBlock = std::array<float, kMaxSection>;

} // namespace norva::piano
