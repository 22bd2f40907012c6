#include "piano/engine/KeyLanes.h"

#include "dsp/Simd.h"

#include <algorithm>

namespace norva::piano {

static_assert(KeyLanes::kWidth == dsp::kLanes);

using dsp::Float4;
using dsp::load4;
using dsp::store4;

void KeyLanes::highPass(std::size_t lanes, std::size_t count,
                        const std::array<float, kWidth>& coefficients,
                        const std::array<HighPass*, kWidth>& states) noexcept {
  alignas(32) std::array<float, kWidth> c{}, first{}, second{};
  std::array<const float*, kWidth> source{};
  for (std::size_t l = 0; l < kWidth; ++l) {
    // Lanes without a key run on zeros from rest; their results are never read.
    source[l] = l < lanes ? rows[l].data() : silence.data();
    if (l < lanes) {
      c[l] = coefficients[l];
      first[l] = (*states[l])[0].s;
      second[l] = (*states[l])[1].s;
    }
  }
  float* x = interleaved.data();
  const std::size_t blocks = (count + 3) / 4 * 4; // whole 4 x 4 blocks (rows hold kMaxSection)
  for (std::size_t i = 0; i < blocks; i += 4)
    for (std::size_t l = 0; l < kWidth; l += 4)
      dsp::transpose4x4({source[l] + i, source[l + 1] + i, source[l + 2] + i, source[l + 3] + i},
                        {x + i * kWidth + l, x + (i + 1) * kWidth + l, x + (i + 2) * kWidth + l,
                         x + (i + 3) * kWidth + l});

  // s += c (x - s) and the input less s, twice: OnePoleState::smooth, unfused as there. The
  // lanes go in two halves of four, the width of every x86-64 vector register.
  const std::array<Float4, 2> cv{load4(c.data()), load4(c.data() + 4)};
  std::array<Float4, 2> s1{load4(first.data()), load4(first.data() + 4)};
  std::array<Float4, 2> s2{load4(second.data()), load4(second.data() + 4)};
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t h = 0; h < 2; ++h) {
      float* at = x + i * kWidth + 4 * h;
      const Float4 in = load4(at);
      s1[h] = s1[h] + cv[h] * (in - s1[h]);
      const Float4 y = in - s1[h];
      s2[h] = s2[h] + cv[h] * (y - s2[h]);
      store4(at, y - s2[h]);
    }
  for (std::size_t h = 0; h < 2; ++h) {
    store4(first.data() + 4 * h, s1[h]);
    store4(second.data() + 4 * h, s2[h]);
  }

  for (std::size_t i = 0; i < blocks; i += 4)
    for (std::size_t l = 0; l < kWidth; l += 4)
      dsp::transpose4x4({x + i * kWidth + l, x + (i + 1) * kWidth + l, x + (i + 2) * kWidth + l,
                         x + (i + 3) * kWidth + l},
                        {rows[l].data() + i, rows[l + 1].data() + i, rows[l + 2].data() + i,
                         rows[l + 3].data() + i});
  for (std::size_t l = 0; l < lanes; ++l) {
    (*states[l])[0].s = first[l];
    (*states[l])[1].s = second[l];
  }
}

} // namespace norva::piano
