#include "dsp/modal/ModalKernel.h"

namespace norva::dsp::modal {

NORVA_HOT_KERNEL void addLanes(const float* lanes, float gain, float* output,
                               std::size_t count) noexcept {
  for (std::size_t t = 0; t < count; ++t)
    output[t] += gain * sumLanes(load8(lanes + t * kLanes));
}

} // namespace norva::dsp::modal
