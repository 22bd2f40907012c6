// One step of a key's strings while the hammer touches them, with the hammer's force of the
// step before entering the modes in the same pass: the contact's per-sample work in one sweep
// over the modes instead of two.
#pragma once

#include <cstddef>

namespace norva::piano::contact {

// The arrays of one step: poles, state, the hammer's input weights and the two readouts, each
// `count` long (a multiple of 8, 32-byte aligned).
struct StepArrays {
  const float* poleRe = nullptr;
  const float* poleIm = nullptr;
  float* stateRe = nullptr;
  float* stateIm = nullptr;
  const float* inputRe = nullptr;
  const float* inputIm = nullptr;
  const float* outputIm = nullptr;
  const float* outputRe = nullptr;
  const float* tapIm = nullptr;
  const float* tapRe = nullptr;
  std::size_t count = 0;
};

// The bridge force and the string displacement under the hammer after a step.
struct StepSums {
  float output = 0.0f;
  float tap = 0.0f;
};

// Whether `step` runs on this build and CPU; where it does not, the strings take the force
// and turn in two passes (which give the same numbers).
bool available() noexcept;

// With `push`, state += force * input first (each product rounded before the add, as the
// strings always took the hammer's force); then every mode turns by its pole, and the tap (and
// the output with `readOutput`, else 0) is summed group by group in order. The same numbers
// as those two passes through the modal kernel, to the last bit. Only where available().
StepSums step(const StepArrays& arrays, bool push, float force, bool readOutput) noexcept;

} // namespace norva::piano::contact
