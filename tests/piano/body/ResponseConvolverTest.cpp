// The response convolver against a plain direct convolution: sound, then the silence in which
// it rests, then sound again. Resting must never cut a tail short or leave old sound behind.
#include "piano/body/ResponseConvolver.h"

#include "dsp/convolution/FftwRealFft.h"
#include "piano/body/JuceRealFft.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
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
  const char* backend;
  dsp::convolution::RealFftFactory factory;
  int block;
};

// Every block size on the fallback transform, and on FFTW when the build has it.
std::vector<Case> cases() {
  std::vector<Case> all;
  for (const int block : {256, 64, 37, 512, 1})
    all.push_back({"Juce", &makeJuceRealFft, block});
#if NORVA_HAVE_FFTW
  for (const int block : {256, 64, 37, 512, 1})
    all.push_back({"Fftw", &dsp::convolution::makeFftwRealFft, block});
#endif
  return all;
}

class ResponseConvolverSilence : public ::testing::TestWithParam<Case> {};

TEST_P(ResponseConvolverSilence, RestsOnlyWhenTheTailHasEndedAndStartsAgainClean) {
  const auto [backend, factory, block] = GetParam();
  ResponseConvolver convolver(factory);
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

INSTANTIATE_TEST_SUITE_P(Blocks, ResponseConvolverSilence, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           return std::string(row.param.backend) + "_Block" +
                                  std::to_string(row.param.block);
                         });

// A room-long response of `seconds` at a rate, its decay and noise set by the seed.
juce::AudioBuffer<float> longResponse(double rate, double seconds, std::uint32_t seed) {
  const int length = static_cast<int>(seconds * rate);
  juce::AudioBuffer<float> buffer(2, length);
  std::uint32_t noise = seed;
  for (int channel = 0; channel < 2; ++channel)
    for (int i = 0; i < length; ++i) {
      noise = noise * 1664525u + 1013904223u;
      const float white = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
      buffer.setSample(channel, i,
                       0.05f * white *
                           std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(length)));
    }
  return buffer;
}

// At several rates and block sizes, with plate- and room-long responses replaced while sound
// plays (so cross-fades run and old convolvers are handed back), every stage of both
// convolvers runs through its largest transform without an allocation or a lock, and the
// output stays finite and free of subnormals.
TEST(ResponseConvolver, ProcessingAllocatesNothingWhileResponsesAreReplaced) {
  for (const double rate : {44100.0, 48000.0, 96000.0})
    for (const int block : {32, 64, 256}) {
      ResponseConvolver convolver;
      convolver.prepare(rate, block, false);
      convolver.load(longResponse(rate, 4.2, 1));
      std::vector<float> left(static_cast<std::size_t>(block)), right(left.size());
      std::uint32_t noise = 5u;
      int violations = 0, bad = 0;
      // Long enough for the largest partitions (32768 samples) to complete twice.
      const int blocks = 2 * 32768 / block + 8;
      for (int round = 0; round < 4; ++round) {
        {
          norva::testing::AllocationGuard guard;
          for (int b = 0; b < blocks; ++b) {
            for (std::size_t i = 0; i < left.size(); ++i) {
              noise = noise * 1664525u + 1013904223u;
              left[i] = right[i] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
            }
            convolver.process(left.data(), right.data(), block);
            for (std::size_t i = 0; i < left.size(); ++i)
              for (const float v : {left[i], right[i]})
                bad += !std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL;
          }
          convolver.reset();
          violations += guard.violations();
        }
        // The message thread: a new response (a plate's length, then a room's), the old one
        // freed.
        convolver.collectRetired();
        convolver.load(longResponse(rate, round % 2 == 0 ? 0.12 : 4.2, 7u + round));
      }
      EXPECT_EQ(violations, 0) << "rate " << rate << ", block " << block;
      EXPECT_EQ(bad, 0) << "rate " << rate << ", block " << block;
    }
}

// The same input renders the same samples bit for bit: in a second convolver, and in the
// first after a reset.
TEST(ResponseConvolver, RendersTheSameSamplesEveryTime) {
  constexpr int block = 256, length = 3 * 32768;
  const auto render = [&](ResponseConvolver& convolver) {
    std::vector<float> left(length), right(length);
    std::uint32_t noise = 11u;
    for (int i = 0; i < length; ++i) {
      noise = noise * 1664525u + 1013904223u;
      left[static_cast<std::size_t>(i)] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
      right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)];
    }
    for (int start = 0, step = 1; start < length; start += step, step = (step * 7 + 37) % block + 1)
      convolver.process(left.data() + start, right.data() + start, std::min(step, length - start));
    left.insert(left.end(), right.begin(), right.end());
    return left;
  };
  ResponseConvolver first, second;
  for (auto* convolver : {&first, &second}) {
    convolver->prepare(kRate, block, false);
    convolver->load(longResponse(kRate, 2.0, 3u));
  }
  const auto once = render(first);
  EXPECT_EQ(render(second), once);
  first.reset();
  EXPECT_EQ(render(first), once);
}

// A response loaded while nothing of the old one sounds (after a prepare that keeps it, after a
// reset, after a silence as long as it rings) takes over at once: what follows sounds as if it
// had been the only response, whichever came before. While the old one still rings, the new one
// fades in.
TEST(ResponseConvolver, TakesOverAtOnceWhenTheOldResponseIsSilent) {
  constexpr int block = 64, length = 8192;
  const auto burst = [](std::vector<float>& left, std::vector<float>& right) {
    std::uint32_t noise = 21u;
    for (std::size_t i = 0; i < left.size(); ++i) {
      noise = noise * 1664525u + 1013904223u;
      left[i] = i < 400 ? static_cast<float>(noise >> 8) / 16777216.0f - 0.5f : 0.0f;
      right[i] = left[i];
    }
  };
  const auto play = [&](ResponseConvolver& convolver) {
    std::vector<float> left(length), right(length);
    burst(left, right);
    for (int start = 0; start < length; start += block)
      convolver.process(left.data() + start, right.data() + start, block);
    left.insert(left.end(), right.begin(), right.end());
    return left;
  };
  const auto silence = [&](ResponseConvolver& convolver, int samples) {
    std::vector<float> left(block, 0.0f), right(block, 0.0f);
    for (int done = 0; done < samples; done += block)
      convolver.process(left.data(), right.data(), block);
  };

  ResponseConvolver alone;
  alone.prepare(kRate, block, false);
  alone.load(longResponse(kRate, 0.05, 9u));
  const auto expected = play(alone);

  const std::pair<const char*, std::function<void(ResponseConvolver&)>> cases[] = {
      {"prepared again", [&](ResponseConvolver& c) { c.prepare(kRate, block, true); }},
      {"reset", [&](ResponseConvolver& c) { c.reset(); }},
      {"silent for as long as it rings", [&](ResponseConvolver& c) { silence(c, 2 * length); }},
  };
  for (const auto& [what, quieten] : cases) {
    ResponseConvolver convolver;
    convolver.prepare(kRate, block, false);
    convolver.load(longResponse(kRate, 0.1, 4u));
    play(convolver);
    quieten(convolver);
    convolver.collectRetired();
    convolver.load(longResponse(kRate, 0.05, 9u));
    EXPECT_EQ(play(convolver), expected) << what;
  }

  // Still ringing: the old response fades out under the new one.
  ResponseConvolver ringing;
  ringing.prepare(kRate, block, false);
  ringing.load(longResponse(kRate, 0.1, 4u));
  {
    std::vector<float> left(length), right(length);
    burst(left, right);
    for (int start = 0; start < 1024; start += block)
      ringing.process(left.data() + start, right.data() + start, block);
  }
  ringing.load(longResponse(kRate, 0.05, 9u));
  EXPECT_NE(play(ringing), expected);
}

} // namespace
} // namespace norva::piano
