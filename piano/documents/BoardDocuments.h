// Reading the board documents ("norva-corvel-board", version 1) and the embedded boards of
// the three models.
#pragma once

#include "piano/board/BoardData.h"
#include "piano/model/ModelKind.h"

#include <string_view>

namespace norva::piano {

// Parses a board document; throws std::runtime_error with the German message of the first
// fault found.
BoardData parseBoard(std::string_view text);

// Parses the embedded document with the given resource name; throws when there is none.
BoardData parseEmbeddedBoard(const char* resourceName);

// The embedded board of a model, parsed on first use (throws when a document is missing or
// malformed; the next call tries again).
const BoardData& boardData(ModelKind kind);

// The embedded boards of all three models, parsed on first use (throws like boardData).
BoardSet embeddedBoards();

} // namespace norva::piano
