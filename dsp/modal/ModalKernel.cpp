#include "dsp/modal/ModalKernel.h"

namespace norva::dsp::modal {

// Eight samples at a time through sumLanesOf8, then one at a time: every sample's sum rounds
// as sumLanes, and gain * sum + output is fused (or not) the same way in both loops.
NORVA_HOT_KERNEL void addLanes(const float* lanes, float gain, float* output,
                               std::size_t count) noexcept {
  std::size_t t = 0;
  for (; t + kLanes <= count; t += kLanes)
    store8(output + t, load8(output + t) + gain * sumLanesOf8(lanes + t * kLanes));
  for (; t < count; ++t)
    output[t] += gain * sumLanes(load8(lanes + t * kLanes));
}

NORVA_HOT_KERNEL void writeLanes(const float* lanes, float gain, float* output,
                                 std::size_t count) noexcept {
  std::size_t t = 0;
  for (; t + kLanes <= count; t += kLanes)
    store8(output + t, gain * sumLanesOf8(lanes + t * kLanes));
  for (; t < count; ++t)
    output[t] = gain * sumLanes(load8(lanes + t * kLanes));
}

} // namespace norva::dsp::modal
