#include "dsp/dynamics/Compressor.h"

#include <algorithm>
#include <cmath>

namespace norva::dsp::dynamics {
namespace {

// Levels are floored at -100 dB (silence) and capped at +1000 dB so that an infinite or
// absurd sample cannot leave the follower at infinity (or NaN) for good.
constexpr float kFloorDb = -100.0f;
constexpr float kCeilingDb = 1000.0f;
// A smoothed reduction of 100 dB or more is treated as silence.
constexpr float kSilenceDb = 100.0f;
// ln(10) / 20: dB to natural-log amplitude.
constexpr float kDbToNeper = 0.11512925464970229f;

} // namespace

void Compressor::prepare(double sampleRate) noexcept {
  follower.prepare(sampleRate);
  reset();
}

void Compressor::reset() noexcept {
  follower.reset();
  lastGainReduction = 0.0f;
}

void Compressor::setMakeupGainDb(float db) noexcept {
  makeup = db > -100.0f ? std::pow(10.0f, db * 0.05f) : 0.0f;
}

float Compressor::gainFor(float peak) noexcept {
  float level = peak > 0.0f ? 20.0f * std::log10(peak) : kFloorDb;
  if (!(level >= kFloorDb)) // also NaN
    level = kFloorDb;
  level = std::min(level, kCeilingDb);
  const float reduction = -computer.computeGainReductionDb(level);
  const float smoothed = follower.processSample(reduction);
  return smoothed < kSilenceDb ? std::exp(-smoothed * kDbToNeper) * makeup : 0.0f;
}

bool Compressor::restsAtSilence() const noexcept {
  return follower.getCurrentValue() == 0.0f && computer.computeGainReductionDb(kFloorDb) == 0.0f;
}

void Compressor::process(std::span<float> left, std::span<float> right) noexcept {
  const std::size_t count = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < count; ++i) {
    const float gain = gainFor(std::max(std::abs(left[i]), std::abs(right[i])));
    left[i] *= gain;
    right[i] *= gain;
  }
  lastGainReduction = 0.0f - follower.getCurrentValue(); // never -0
}

void Compressor::process(std::span<float> mono) noexcept {
  for (float& sample : mono)
    sample *= gainFor(std::abs(sample));
  lastGainReduction = 0.0f - follower.getCurrentValue(); // never -0
}

} // namespace norva::dsp::dynamics
