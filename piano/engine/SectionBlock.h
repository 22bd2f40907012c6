// One signal row of a section: room for the longest section the engine renders.
#pragma once

#include "piano/model/Keyboard.h"

#include <array>
#include <cstddef>
#include <span>

namespace norva::piano {

// A section-long signal row.
using SectionBlock = std::array<float, kMaxSection>;

// Rows of section blocks seen as one contiguous signal (row r starts at r * kMaxSection).
template <std::size_t N> std::span<float> rowsOf(std::array<SectionBlock, N>& rows) noexcept {
  static_assert(sizeof(std::array<SectionBlock, N>) == N * kMaxSection * sizeof(float));
  return {rows[0].data(), N * kMaxSection};
}

} // namespace norva::piano
