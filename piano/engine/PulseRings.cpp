#include "piano/engine/PulseRings.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

namespace {

// Gain of the frame's pulse into the frame modes, against a port pulse's force on the board
// (the frame's knock is voiced by its share, BoardData::knockShares, times this).
constexpr float kFrameKnockGain = 20.0f;

} // namespace

void PulseRings::prepare(double newSampleRate) noexcept {
  sampleRate = newSampleRate;
  sampleTime = 1.0 / newSampleRate;
}

void PulseRings::prepareShapes(std::initializer_list<double> durations) noexcept {
  std::array<int, PulseShapes::kSlots> lengths{};
  std::size_t count = 0;
  for (const double seconds : durations)
    if (count < lengths.size())
      lengths[count++] = pulseLength(seconds);
  shapes.prepare(std::span<const int>(lengths.data(), count));
}

void PulseRings::reset() noexcept {
  for (Ring& ring : knocks)
    ring.fill(0.0f);
  for (Ring& ring : ports)
    ring.fill(0.0f);
  framePulse.fill(0.0f);
  remaining = 0;
}

int PulseRings::pulseLength(double seconds) const noexcept {
  return std::max(static_cast<int>(std::floor(seconds / sampleTime)), 2);
}

void PulseRings::schedule(Ring& ring, double duration, double amount, double delay) noexcept {
  const int d = static_cast<int>(std::floor(delay / sampleTime));
  const int n = std::min(pulseLength(duration), kReach - d);
  // A raised-cosine pulse whose samples sum to `amount`, written in the two straight runs on
  // either side of the ring's end; the shape is taken from the table when its length was
  // prepared (the same values, computed once).
  const double scale = amount / n;
  const std::size_t start = (position + static_cast<std::size_t>(d)) % kLength;
  const int first = std::min(n, static_cast<int>(kLength - start));
  float* head = ring.data() + start;
  float* tail = ring.data();
  if (const double* shape = shapes.find(n)) {
    for (int j = 0; j < first; ++j)
      head[j] += static_cast<float>(scale * shape[j]);
    for (int j = first; j < n; ++j)
      tail[j - first] += static_cast<float>(scale * shape[j]);
  } else {
    for (int j = 0; j < first; ++j)
      head[j] += static_cast<float>(scale * PulseShapes::value(j, n));
    for (int j = first; j < n; ++j)
      tail[j - first] += static_cast<float>(scale * PulseShapes::value(j, n));
  }
  remaining = std::max(remaining, d + n);
}

void PulseRings::render(std::size_t n, std::array<SectionBlock, kZones>& knockInput,
                        std::array<SectionBlock, kPorts>& portInput,
                        SectionBlock& frameKnock) noexcept {
  // A pulse holds force per sample; as a force it scales with the rate.
  const auto rate = static_cast<float>(sampleRate);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t r = (position + i) % kLength;
    for (std::size_t z = 0; z < kZones; ++z) {
      knockInput[z][i] = knocks[z][r];
      knocks[z][r] = 0.0f;
    }
    for (std::size_t p = 0; p < kPorts; ++p) {
      portInput[p][i] += rate * ports[p][r];
      ports[p][r] = 0.0f;
    }
    frameKnock[i] = kFrameKnockGain * rate * framePulse[r];
    framePulse[r] = 0.0f;
  }
  remaining -= static_cast<int>(n);
}

} // namespace norva::piano
