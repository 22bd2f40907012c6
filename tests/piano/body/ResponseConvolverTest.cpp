// The response convolver against a plain direct convolution: sound, then the silence in which
// it rests, then sound again. Resting must never cut a tail short or leave old sound behind.
#include "piano/body/ResponseConvolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace norva::piano {
namespace {

constexpr double kRate = 48000.0;
constexpr int kResponseLength = 3000;

// A decaying noise response, different on the two channels.
juce::AudioBuffer<float> response() {
  juce::AudioBuffer<float> buffer(2, kResponseLength);
  std::uint32_t noise = 12345u;
  for (int channel = 0; channel < 2; ++channel)
    for (int i = 0; i < kResponseLength; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const float white = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
      buffer.setSample(channel, i, white * std::exp(-3.0f * static_cast<float>(i) / 1000.0f));
    }
  return buffer;
}

// Input: two bursts of noise with a long silence between them.
std::vector<float> input(int length, int channel) {
  std::vector<float> x(static_cast<std::size_t>(length), 0.0f);
  std::uint32_t noise = 777u + static_cast<std::uint32_t>(channel);
  for (const int start : {100, 20000})
    for (int i = start; i < start + 1500; ++i) {
      noise = noise * 1664525u + 1013904223u;
      x[static_cast<std::size_t>(i)] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
    }
  return x;
}

std::vector<double> direct(const std::vector<float>& x, const juce::AudioBuffer<float>& h,
                           int channel) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t n = 0; n < x.size(); ++n)
    if (x[n] != 0.0f)
      for (int k = 0; k < h.getNumSamples() && n + static_cast<std::size_t>(k) < y.size(); ++k)
        y[n + static_cast<std::size_t>(k)] +=
            static_cast<double>(x[n]) * static_cast<double>(h.getSample(channel, k));
  return y;
}

struct Case {
  int headSize;
  int block;
};

class ResponseConvolverSilence : public ::testing::TestWithParam<Case> {};

TEST_P(ResponseConvolverSilence, RestsOnlyWhenTheTailHasEndedAndStartsAgainClean) {
  const auto [headSize, block] = GetParam();
  ResponseConvolver convolver(headSize);
  convolver.prepare(kRate, block, false);
  convolver.load(response());
  const auto h = response();

  constexpr int length = 40000;
  std::vector<float> x[2] = {input(length, 0), input(length, 1)};
  const std::vector<double> expected[2] = {direct(x[0], h, 0), direct(x[1], h, 1)};
  std::vector<float> y[2] = {x[0], x[1]};
  int restedBlocks = 0, firstRest = -1;
  for (int start = 0; start < length; start += block) {
    const int count = std::min(block, length - start);
    convolver.process(y[0].data() + start, y[1].data() + start, count);
    // (A freshly loaded convolver rests on the silence before the first burst, too.)
    if (convolver.isResting() && start > 1600) {
      ++restedBlocks;
      if (firstRest < 0)
        firstRest = start;
    }
  }
  // It rested in the silence between the bursts, only after the first burst's tail ended.
  EXPECT_GT(restedBlocks, 0);
  EXPECT_GE(firstRest, 100 + 1500 + kResponseLength);
  EXPECT_LT(firstRest, 20000);

  for (int channel = 0; channel < 2; ++channel) {
    double peak = 0.0, error = 0.0;
    for (std::size_t i = 0; i < y[channel].size(); ++i) {
      peak = std::max(peak, std::abs(expected[channel][i]));
      error = std::max(error, std::abs(expected[channel][i] - y[channel][i]));
    }
    EXPECT_LT(error, 1e-5 * peak) << "channel " << channel;
  }
}

INSTANTIATE_TEST_SUITE_P(Partitions, ResponseConvolverSilence,
                         ::testing::Values(Case{0, 256}, Case{0, 64}, Case{1024, 256},
                                           Case{1024, 37}, Case{2048, 512}));

} // namespace
} // namespace norva::piano
