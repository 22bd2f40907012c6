#include "piano/engine/FrameStage.h"

#include "dsp/MathConstants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace norva::piano {

namespace {

// Share of the action noise in the soundboard pair (the board radiates it as well).
constexpr float kActionInBoard = 0.3f;

} // namespace

void FrameStage::prepare(double sampleRate) {
  frame.prepare(sampleRate, kMaxModes);
}

void FrameStage::reset() noexcept {
  frame.reset();
  peak = 0.0f;
}

void FrameStage::setBoard(const BoardData& data) noexcept {
  std::array<dsp::modal::Mode, kMaxModes> modes{};
  const std::size_t count = std::min(data.frame.frequencyHz.size(), kMaxModes);
  for (std::size_t i = 0; i < count; ++i) {
    const double f = data.frame.frequencyHz[i];
    const double w = 2.0 * dsp::pi * f;
    // The frame's modes share one Q; the output weight turns displacement into acceleration.
    modes[i] = {f, w / (2.0 * data.frame.q), 0.005, static_cast<float>(0.019 * w * w), 0.0f};
  }
  frame.setModes({modes.data(), count});
  frame.reset();
  frameGain = static_cast<float>(data.frameGain);
}

void FrameStage::render(std::size_t count, SectionBuses& buses, bool knocked,
                        float inverseOutputLevel, float gain) noexcept {
  const std::size_t n = count;
  // The frame is driven by the sum of the port forces and the knocks on it.
  for (std::size_t i = 0; i < n; ++i) {
    float u = 0.0f;
    for (std::size_t p = 0; p < kPorts; ++p)
      u += buses.ports[p][i];
    u *= inverseOutputLevel;
    if (knocked)
      u += buses.frameKnock[i];
    drive[i] = u;
  }
  frame.processBlock(std::span<const float>(drive.data(), n), std::span<float>(output.data(), n));
  SectionBlock& left = buses.soundboardLeft;
  SectionBlock& right = buses.soundboardRight;
  const SectionBlock& actionLeft = buses.actionLeft;
  const SectionBlock& actionRight = buses.actionRight;
  for (std::size_t i = 0; i < n; ++i) {
    const float f = output[i] * frameGain;
    peak = std::max(peak, std::abs(f));
    left[i] = (left[i] + f + kActionInBoard * actionLeft[i]) * gain;
    right[i] = (right[i] + f + kActionInBoard * actionRight[i]) * gain;
  }
}

float FrameStage::takePeak() noexcept {
  const float taken = peak;
  peak = 0.0f;
  return taken;
}

} // namespace norva::piano
