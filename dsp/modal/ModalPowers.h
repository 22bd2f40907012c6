// Free ringing through tabled powers of the poles. A freely ringing mode's state k samples on
// is its state now turned by the k-th power of its pole, so what a readout takes from it over
// the next eight samples is a fixed weighting of the state now: eight samples cost two
// multiply-adds per mode and sample plus one turn by the eighth power, where ringing them one
// by one costs a turn and a readout per sample.
#pragma once

#include "dsp/Simd.h"
#include "dsp/modal/ModalKernel.h"

#include <cstddef>

namespace norva::dsp::modal {

// The table of one group of 8 modes: for k = 1..8 the weights (A_k, B_k) that read the
// output of the state (a, b) turned k samples on as A_k a + B_k b, then the eighth power of
// the pole (real, imaginary), each a row of 8 lanes.
struct PowerTable {
  // Rows of 8 lanes per group: 2 per power, then the eighth power's two.
  static constexpr std::size_t kRows = 18;
  // Floats per group.
  static constexpr std::size_t kFloats = kRows * kLanes;
  // Samples one table advances.
  static constexpr std::size_t kSpan = 8;
};

// Tables the group at `offset` into `table` (PowerTable::kFloats floats, 32-byte aligned):
// poles (poleRe, poleIm) and output weights read as imaginary then real part, the output
// being imagWeight * b' + realWeight * a' of the turned state (a', b'). The powers are taken
// in double precision, so the eighth power is the pole's to a float's rounding.
void tablePowers(const float* poleRe, const float* poleIm, const float* realWeight,
                 const float* imagWeight, std::size_t offset, float* table) noexcept;

// Rings the listed groups freely over `count` samples (a multiple of PowerTable::kSpan) and
// writes their summed readout into `lanes` (8 floats per sample, not read before). The table
// of the group at offset o is at tables + (o / 8) * PowerTable::kFloats.
void ringByPowers(GroupList groups, const float* tables, float* stateRe, float* stateIm,
                  float* lanes, std::size_t count) noexcept;

} // namespace norva::dsp::modal
