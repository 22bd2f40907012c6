#include "dsp/modal/ModalPowers.h"

namespace norva::dsp::modal {

namespace {

// Groups rung together in one pass: their states stay in registers, the table rows are read
// from memory by the multiply-adds, and each sample's sum is loaded and stored once per pass.
constexpr std::size_t kPowerGroupsPerPass = 4;

// G groups over `count` samples, eight at a time; a Fresh pass writes the lanes.
template <std::size_t G, bool Fresh>
inline __attribute__((always_inline)) void
ringPowerGroups(const std::size_t* offsets, const float* tables, float* stateRe, float* stateIm,
                float* lanes, std::size_t count) noexcept {
  constexpr std::size_t span = PowerTable::kSpan;
  Float8 a[G], b[G];
  const float* table[G];
  for (std::size_t g = 0; g < G; ++g) {
    a[g] = load8(stateRe + offsets[g]);
    b[g] = load8(stateIm + offsets[g]);
    table[g] = tables + (offsets[g] / kLanes) * PowerTable::kFloats;
  }
  for (std::size_t t = 0; t < count; t += span) {
    float* out = lanes + t * kLanes;
    // Sample by sample of the span, each sum over the groups stored as soon as it is taken.
#pragma GCC unroll 8
    for (std::size_t k = 0; k < span; ++k) {
      Float8 sum = load8(Fresh ? zeroLanes : out + k * kLanes);
      for (std::size_t g = 0; g < G; ++g) {
        sum = sum + load8(table[g] + 2 * k * kLanes) * a[g];
        sum = sum + load8(table[g] + (2 * k + 1) * kLanes) * b[g];
      }
      store8(out + k * kLanes, sum);
    }
    for (std::size_t g = 0; g < G; ++g) {
      const Float8 c = load8(table[g] + 2 * span * kLanes);
      const Float8 s = load8(table[g] + (2 * span + 1) * kLanes);
      const Float8 a1 = c * a[g] - s * b[g];
      b[g] = s * a[g] + c * b[g];
      a[g] = a1;
    }
  }
  for (std::size_t g = 0; g < G; ++g) {
    store8(stateRe + offsets[g], a[g]);
    store8(stateIm + offsets[g], b[g]);
  }
}

template <bool Fresh>
inline __attribute__((always_inline)) void
ringPowerPass(const std::size_t* offsets, std::size_t groups, const float* tables, float* stateRe,
              float* stateIm, float* lanes, std::size_t count) noexcept {
  static_assert(kPowerGroupsPerPass == 4);
  if (groups == 4)
    ringPowerGroups<4, Fresh>(offsets, tables, stateRe, stateIm, lanes, count);
  else if (groups == 3)
    ringPowerGroups<3, Fresh>(offsets, tables, stateRe, stateIm, lanes, count);
  else if (groups == 2)
    ringPowerGroups<2, Fresh>(offsets, tables, stateRe, stateIm, lanes, count);
  else if (groups == 1)
    ringPowerGroups<1, Fresh>(offsets, tables, stateRe, stateIm, lanes, count);
}

} // namespace

NORVA_HOT_KERNEL void tablePowers(const float* poleRe, const float* poleIm, const float* realWeight,
                                  const float* imagWeight, std::size_t offset,
                                  float* table) noexcept {
  double zr[kLanes], zi[kLanes], pr[kLanes], pi[kLanes], wr[kLanes], wi[kLanes];
  for (std::size_t l = 0; l < kLanes; ++l) {
    zr[l] = pr[l] = poleRe[offset + l];
    zi[l] = pi[l] = poleIm[offset + l];
    wr[l] = realWeight[offset + l];
    wi[l] = imagWeight[offset + l];
  }
  for (std::size_t k = 0; k < PowerTable::kSpan; ++k) {
    float* rowA = table + 2 * k * kLanes;
    float* rowB = rowA + kLanes;
    // (a', b') = (a pr - b pi, a pi + b pr): wi b' + wr a' = a (wr pr + wi pi) + b (wi pr - wr pi).
    for (std::size_t l = 0; l < kLanes; ++l) {
      rowA[l] = static_cast<float>(wr[l] * pr[l] + wi[l] * pi[l]);
      rowB[l] = static_cast<float>(wi[l] * pr[l] - wr[l] * pi[l]);
    }
    if (k + 1 == PowerTable::kSpan)
      break;
    for (std::size_t l = 0; l < kLanes; ++l) {
      const double re = pr[l] * zr[l] - pi[l] * zi[l];
      pi[l] = pr[l] * zi[l] + pi[l] * zr[l];
      pr[l] = re;
    }
  }
  float* power = table + 2 * PowerTable::kSpan * kLanes;
  for (std::size_t l = 0; l < kLanes; ++l) {
    power[l] = static_cast<float>(pr[l]);
    power[kLanes + l] = static_cast<float>(pi[l]);
  }
}

NORVA_HOT_KERNEL void ringByPowers(GroupList groups, const float* tables, float* stateRe,
                                   float* stateIm, float* lanes, std::size_t count) noexcept {
  const std::size_t n = groups.size();
  if (n == 0 || count == 0)
    return;
  const std::size_t first = std::min(n, kPowerGroupsPerPass);
  ringPowerPass<true>(groups.offsets, first, tables, stateRe, stateIm, lanes, count);
  std::size_t i = first;
  for (; i + kPowerGroupsPerPass <= n; i += kPowerGroupsPerPass)
    ringPowerGroups<kPowerGroupsPerPass, false>(groups.offsets + i, tables, stateRe, stateIm, lanes,
                                                count);
  ringPowerPass<false>(groups.offsets + i, n - i, tables, stateRe, stateIm, lanes, count);
}

} // namespace norva::dsp::modal
