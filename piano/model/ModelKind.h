// The instrument model: it indexes the scale designs, the board records and the model choices.
#pragma once

namespace norva::piano {

// Instrument model.
enum class ModelKind : int { smallGrand = 0, upright = 1, concertGrand = 2 };

// Number of instrument models.
inline constexpr int kModelCount = 3;

} // namespace norva::piano
