// The instrument models, one row each: everything that differs from model to model starts here
// (the string scale and the name of its board document, which carries the soundboard, the
// picture's view, the calibration and the key levels the board generator wrote into it).
#pragma once

#include "piano/model/ModelKind.h"
#include "piano/model/PianoModel.h"

#include <array>
#include <cstddef>
#include <string>

namespace norva::piano {

// One instrument model.
struct ModelEntry {
  ModelKind kind;         // its place in the enumeration, the model parameter's value
  const char* stem;       // file stem of its documents: piano/content/<stem>_board.json
  const char* identifier; // the id its board document carries
  ScaleDesign design;     // the string scale; its name is the model parameter's choice text
};

// Every model in the order of the enumeration. A new model is a row here, its enumerator and
// its data (a board document and the board generator's spec, which fail to build without it).
inline constexpr std::array<ModelEntry, kModelCount> kModels{{
    {ModelKind::smallGrand,
     "smallgrand",
     "small-grand",
     {"Small grand", 1.45, 720.0, 0.85, 1.0, 0.95, false}},
    {ModelKind::upright, "upright", "upright", {"Upright", 1.15, 680.0, 0.7, 0.8, 0.8, true}},
    {ModelKind::concertGrand,
     "concertgrand",
     "concert-grand",
     {"Concert grand", 2.0, 780.0, 1.0, 1.0, 1.05, false}},
}};

// True when every model has its row, in the enumeration's order.
constexpr bool modelsInOrder() {
  for (std::size_t i = 0; i < kModels.size(); ++i)
    if (static_cast<std::size_t>(kModels[i].kind) != i)
      return false;
  return true;
}
static_assert(modelsInOrder(), "every model needs its row in kModels, in enumeration order");

// The row of a model (a kind outside the enumeration reads the first model).
constexpr const ModelEntry& modelEntry(ModelKind kind) noexcept {
  const auto i = static_cast<std::size_t>(kind);
  return kModels[i < kModels.size() ? i : 0];
}

// The name of a model's embedded board document ("<stem>_board_json").
inline std::string boardResourceName(const ModelEntry& entry) {
  return std::string(entry.stem) + "_board_json";
}

// The file name of a model's board document ("<stem>_board.json").
inline std::string boardFileName(const ModelEntry& entry) {
  return std::string(entry.stem) + "_board.json";
}

} // namespace norva::piano
