/*
 * Runs the bank's modes as complex rotations of a float state. setModes turns each mode's
 * frequency and decay into a pole, keeping the cosines and sines in double so that setDecay can
 * rebuild one pole alone. advance, excite and the block methods then step that state. prepare must
 * come first: it fixes the sample rate and the capacity that every later index is checked against.
 * The block paths pass the arrays to the shared kernel in chunks of at most 64 samples, the length
 * of the lane accumulators, and each recomputes the tap from the final state.
 */
#include "dsp/modal/ModalBank.h"

#include "dsp/Simd.h"
#include "dsp/modal/ModalKernel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norva::dsp::modal {

namespace {
// Longest stretch of samples rendered per pass over the modes (the accumulators' length).
constexpr std::size_t kChunk = 64;
} // namespace

void ModalBank::prepare(double newSampleRate, std::size_t capacity) {
  sampleRate = newSampleRate;
  // cosines.size() is the capacity that setModes and setDecay later check indices against.
  cosines.assign(capacity, 0.0); // throws std::length_error when too large
  sines.assign(capacity, 0.0);
  const std::size_t padded = padToLanes(capacity);
  for (auto* buffer :
       {&poleRe, &poleIm, &excitation, &outputWeight, &tapWeight, &stateRe, &stateIm})
    buffer->allocate(padded);
  outputLanes.allocate(kChunk * kLanes);
  tapLanes.allocate(kChunk * kLanes);
  activeCount = 0;
  lastTap = 0.0f;
}

void ModalBank::reset() noexcept {
  stateRe.clear();
  stateIm.clear();
  lastTap = 0.0f;
}

void ModalBank::setModes(std::span<const Mode> modes) noexcept {
  const std::size_t capacity = cosines.size();
  std::size_t j = 0;
  for (const Mode& mode : modes) {
    if (j >= capacity)
      break;
    // At 48 kHz a mode at 24 kHz or above is skipped without taking a slot, so the modes after it
    // move down one index.
    if (mode.frequency <= 0.0 || mode.frequency >= sampleRate / 2.0)
      continue;
    // For 440 Hz at 48 kHz, omega * sampleRate is about 1.33e8, so the excitation weight is about
    // 7.5e-9 times inputGain.
    const double omega = 2.0 * std::numbers::pi * mode.frequency;
    cosines[j] = std::cos(omega / sampleRate);
    sines[j] = std::sin(omega / sampleRate);
    // A force impulse F gives the displacement-like response F*gain*T/w*e^(-d*t)*sin(wt).
    excitation[j] = static_cast<float>(mode.inputGain / (omega * sampleRate));
    outputWeight[j] = mode.outputGain;
    tapWeight[j] = mode.tapGain;
    setDecay(j, mode.decay);
    ++j;
  }
  // Slots that fall out of use are set to rest, so a later setModes that takes them back starts
  // them from silence.
  for (std::size_t i = j; i < activeCount; ++i) {
    stateRe[i] = 0.0f;
    stateIm[i] = 0.0f;
  }
  activeCount = j;
}

void ModalBank::setDecay(std::size_t index, double decay) noexcept {
  if (index >= cosines.size())
    return;
  // A negative decay is clamped to 0, giving r = 1, a pole on the unit circle. A decay of 1/s at
  // 48 kHz gives r ≈ 0.9999792.
  const double r = std::exp(-std::max(decay, 0.0) / sampleRate);
  poleRe[index] = static_cast<float>(r * cosines[index]);
  poleIm[index] = static_cast<float>(r * sines[index]);
}

float ModalBank::advance() noexcept {
  float output = 0.0f;
  float tapSum = 0.0f;
  for (std::size_t j = 0; j < activeCount; ++j) {
    const float a = stateRe[j];
    const float b = stateIm[j];
    const float c = poleRe[j];
    const float s = poleIm[j];
    // The output and tap read the new imaginary part, so a force that excite adds to the real part
    // is first heard at the next advance.
    const float a1 = c * a - s * b;
    const float b1 = s * a + c * b;
    stateRe[j] = a1;
    stateIm[j] = b1;
    output += outputWeight[j] * b1;
    tapSum += tapWeight[j] * b1;
  }
  lastTap = tapSum;
  return output;
}

void ModalBank::excite(float force) noexcept {
  for (std::size_t j = 0; j < activeCount; ++j)
    stateRe[j] += force * excitation[j];
}

void ModalBank::pluck(std::span<const float> values) noexcept {
  const std::size_t count = std::min(values.size(), activeCount);
  for (std::size_t j = 0; j < count; ++j)
    stateRe[j] += values[j];
}

float ModalBank::processSample(float force) noexcept {
  const float output = advance();
  // The force enters after the advance, so the returned sample never contains this force.
  excite(force);
  return output;
}

void ModalBank::processBlock(std::span<const float> force, std::span<float> output) noexcept {
  const std::size_t n = std::min(force.size(), output.size());
  // ringInto needs at least one group, so an empty bank writes zeros instead.
  if (activeCount == 0) {
    std::fill_n(output.data(), n, 0.0f);
    return;
  }
  const ModeArrays modes{poleRe.data(), poleIm.data(), stateRe.data(), stateIm.data()};
  // The active modes rounded up to whole groups of 8, e.g. 13 modes ring as 2 groups.
  const GroupRange groups{0, padToLanes(activeCount) / kLanes};
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t count = std::min(kChunk, n - start);
    // Each sample's force enters after the modes turned and were read, as in processSample.
    const ForceInput input{force.data() + start, excitation.data()};
    // ringInto writes the lanes rather than adding, so outputLanes needs no clearing. sineFirst
    // keeps advance's order, s*a + c*b.
    ringInto<Turn::sineFirst>(
        modes, groups, ForceListDrive{&input, 1},
        LaneTaps<1, Reading::imag>({Tap{outputWeight.data(), nullptr, outputLanes.data()}}), count);
    writeLanes(outputLanes.data(), 1.0f, output.data() + start, count);
  }
  // The tap of the last sample: the force enters the real parts, the tap reads the imaginary.
  float tapSum = 0.0f;
  for (std::size_t j = 0; j < activeCount; ++j)
    tapSum += tapWeight[j] * stateIm[j];
  // An empty block leaves the previous tap unchanged.
  if (n > 0)
    lastTap = tapSum;
}

void ModalBank::renderBlock(std::span<float> output, std::span<float> tapOutput) noexcept {
  // A tap span shorter than output is ignored entirely, not filled in part.
  const bool withTap = !tapOutput.empty() && tapOutput.size() >= output.size();
  for (std::size_t start = 0; start < output.size(); start += kChunk) {
    const std::size_t count = std::min(kChunk, output.size() - start);
    if (withTap)
      renderChunk<true>(output.data() + start, tapOutput.data() + start, count);
    else
      renderChunk<false>(output.data() + start, nullptr, count);
  }
  // The tap of the last sample is the tap weights applied to the final state.
  float tapSum = 0.0f;
  for (std::size_t j = 0; j < activeCount; ++j)
    tapSum += tapWeight[j] * stateIm[j];
  if (!output.empty())
    lastTap = tapSum;
}

template <bool WithTap>
void ModalBank::renderChunk(float* output, float* tapOutput, std::size_t count) noexcept {
  // ring adds into the lanes, so these are cleared first. count is at most 64, which fits the 64 ×
  // 8 buffers.
  std::fill_n(outputLanes.data(), count * kLanes, 0.0f);
  if constexpr (WithTap)
    std::fill_n(tapLanes.data(), count * kLanes, 0.0f);

  const ModeArrays modes{poleRe.data(), poleIm.data(), stateRe.data(), stateIm.data()};
  const GroupRange groups{0, padToLanes(activeCount) / kLanes};
  const Tap out{outputWeight.data(), nullptr, outputLanes.data()};
  if constexpr (WithTap)
    ring<Turn::sineFirst>(
        modes, groups, NoDrive{},
        LaneTaps<2, Reading::imag>({out, Tap{tapWeight.data(), nullptr, tapLanes.data()}}), count);
  else
    ring<Turn::sineFirst>(modes, groups, NoDrive{}, LaneTaps<1, Reading::imag>({out}), count);

  // The sums are added to what output holds, whereas processBlock overwrites its output.
  addLanes(outputLanes.data(), 1.0f, output, count);
  if constexpr (WithTap)
    addLanes(tapLanes.data(), 1.0f, tapOutput, count);
}

float ModalBank::outputEnergy() const noexcept {
  float energy = 0.0f;
  for (std::size_t j = 0; j < activeCount; ++j) {
    const float w = outputWeight[j];
    energy += w * w * (stateRe[j] * stateRe[j] + stateIm[j] * stateIm[j]);
  }
  return energy;
}

} // namespace norva::dsp::modal
