// A bank of damped complex resonators ("modes") driven by a force, read as a weighted sum.
#pragma once

#include "dsp/AlignedBuffer.h"

#include <cstddef>
#include <span>
#include <vector>

namespace norva::dsp::modal {

// The description of one mode.
struct Mode {
  double frequency = 440.0; // Hz
  double decay = 1.0;       // amplitude decay rate, 1/s (envelope exp(-decay*t))
  double inputGain = 1.0;   // how strongly the excitation drives the mode
  float outputGain = 1.0f;  // weight in the output sum
  float tapGain = 0.0f;     // weight in the tap sum
};

// Modes are complex one-pole recursions z <- p*z with p = r*e^(i*w*T); excitation enters the
// real part, output and tap read the imaginary part. Float arrays are padded to groups of 8.
class ModalBank {
public:
  // Sizes every array for `capacity` modes; throws std::length_error if it cannot be held.
  void prepare(double sampleRate, std::size_t capacity);
  // Silences the bank; the modes and their coefficients stay.
  void reset() noexcept;
  // Installs modes in order, dropping those at 0 Hz or below, at or above Nyquist, and
  // beyond the capacity. Slots that stay in use keep vibrating.
  void setModes(std::span<const Mode> modes) noexcept;
  // Recomputes the pole of one slot for a new decay rate (negative means no decay).
  void setDecay(std::size_t index, double decay) noexcept;

  // One sample of free evolution; returns the output and stores the tap sum.
  float advance() noexcept;
  // Adds force * excitation weight to the real part of every active mode.
  void excite(float force) noexcept;
  // Adds values[i] to the real part of mode i (for the first min(size, activeCount) modes).
  void pluck(std::span<const float> values) noexcept;
  // advance() then excite(force); returns the output of the advance.
  float processSample(float force) noexcept;
  // processSample(force[i]) for every sample, the outputs written to output[i] (as long as
  // force); the modes ring through the kernel, whose sums are added in lanes (an order of
  // additions of its own, not processSample's).
  void processBlock(std::span<const float> force, std::span<float> output) noexcept;
  // Free evolution over output.size() samples, adding the output sums into `output` and,
  // when tapOutput is at least as long (it may be empty), the tap sums into `tapOutput`.
  void renderBlock(std::span<float> output, std::span<float> tapOutput) noexcept;

  // Tap sum of the latest sample.
  float tap() const noexcept { return lastTap; }
  // Number of modes in use.
  std::size_t size() const noexcept { return activeCount; }
  // Sum over active modes of outputWeight^2 * |state|^2.
  float outputEnergy() const noexcept;

private:
  template <bool WithTap>
  void renderChunk(float* output, float* tapOutput, std::size_t count) noexcept;

  double sampleRate = 48000.0;
  std::size_t activeCount = 0;
  std::vector<double> cosines, sines;
  AlignedBuffer<float> poleRe, poleIm, excitation, outputWeight, tapWeight, stateRe, stateIm;
  // Per-sample, per-lane accumulators of one chunk (64 samples x 8 lanes).
  AlignedBuffer<float> outputLanes, tapLanes;
  float lastTap = 0.0f;
};

} // namespace norva::dsp::modal
