#include "dsp/modal/ModalKernel.h"

#include <algorithm>

namespace norva::dsp::modal {

NORVA_HOT_KERNEL void addLanes(const float* lanes, float gain, float* output,
                               std::size_t count) noexcept {
  for (std::size_t t = 0; t < count; ++t)
    output[t] += gain * sumLanes(load8(lanes + t * kLanes));
}

float groupEnergy(const float* realWeight, const float* imagWeight, const float* stateRe,
                  const float* stateIm, std::size_t offset) noexcept {
  float e = 0.0f;
  for (std::size_t k = offset; k < offset + kLanes; ++k)
    e += (realWeight[k] * realWeight[k] + imagWeight[k] * imagWeight[k]) *
         (stateRe[k] * stateRe[k] + stateIm[k] * stateIm[k]);
  return e;
}

void silenceQuietGroups(GroupList groups, const float* realWeight, const float* imagWeight,
                        float* stateRe, float* stateIm, float threshold,
                        std::uint8_t* silent) noexcept {
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::size_t o = groups.offset(i);
    if (groupEnergy(realWeight, imagWeight, stateRe, stateIm, o) < threshold) {
      silent[o / kLanes] = 1;
      std::fill_n(stateRe + o, kLanes, 0.0f);
      std::fill_n(stateIm + o, kLanes, 0.0f);
    }
  }
}

} // namespace norva::dsp::modal
