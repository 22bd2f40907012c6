// Checking a convolver against a plain direct convolution in double precision: the response,
// the input and the call patterns shared by the tests of every transform backend.
#pragma once

#include "dsp/convolution/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace norva::testing {

// A noise response decaying to about a seventh of its start over its length.
inline std::vector<float> makeResponse(int length) {
  std::vector<float> h(static_cast<std::size_t>(length));
  std::mt19937 random(static_cast<std::uint32_t>(length));
  std::uniform_real_distribution<float> white(-1.0f, 1.0f);
  for (int i = 0; i < length; ++i)
    h[static_cast<std::size_t>(i)] =
        white(random) * std::exp(-2.0f * static_cast<float>(i) / static_cast<float>(length));
  return h;
}

// Two bursts of noise, the second a third of the response after the first, then silence
// until the second burst's tail has ended.
inline std::vector<float> makeInput(int responseLength) {
  constexpr int first = 1500, second = 300;
  const int gap = 1 + responseLength / 3;
  std::vector<float> x(static_cast<std::size_t>(first + gap + second + responseLength), 0.0f);
  std::mt19937 random(99);
  std::uniform_real_distribution<float> white(-0.5f, 0.5f);
  for (int i = 0; i < first; ++i)
    x[static_cast<std::size_t>(i)] = white(random);
  for (int i = first + gap; i < first + gap + second; ++i)
    x[static_cast<std::size_t>(i)] = white(random);
  return x;
}

inline std::vector<double> directConvolution(const std::vector<float>& x,
                                             const std::vector<float>& h) {
  std::vector<double> y(x.size(), 0.0);
  for (std::size_t n = 0; n < x.size(); ++n)
    if (x[n] != 0.0f)
      for (std::size_t k = 0; k < h.size() && n + k < y.size(); ++k)
        y[n + k] += static_cast<double>(x[n]) * static_cast<double>(h[k]);
  return y;
}

// The reference output of a response length, computed once for every call pattern.
inline const std::vector<double>& expectedFor(int length) {
  static std::map<int, std::vector<double>> cache;
  auto found = cache.find(length);
  if (found == cache.end())
    found = cache.emplace(length, directConvolution(makeInput(length), makeResponse(length))).first;
  return found->second;
}

// A call pattern: a fixed call size, or 0 for random sizes from 1 to 512.
inline constexpr int kRandomCalls = 0;

inline std::string patternName(int calls) {
  return calls == kRandomCalls ? "Random" : "Calls" + std::to_string(calls);
}

// How far a convolver on `factory` strays from the direct convolution for a response of
// `length` samples, called in pieces of `calls` samples (or kRandomCalls), relative to the
// output's peak; `worstSample` tells where.
inline double convolverError(dsp::convolution::RealFftFactory factory, int length, int calls,
                             std::size_t* worstSample = nullptr, bool staggered = false) {
  const auto h = makeResponse(length);
  auto y = makeInput(length);
  const auto& expected = expectedFor(length);

  dsp::convolution::PartitionedConvolver convolver(factory, staggered);
  const int maximumBlock = calls == kRandomCalls ? 512 : calls;
  convolver.load(h.data(), length, maximumBlock);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> size(1, 512);
  for (std::size_t start = 0; start < y.size();) {
    const int wanted = calls == kRandomCalls ? size(random) : calls;
    const int count = std::min(wanted, static_cast<int>(y.size() - start));
    convolver.process(y.data() + start, count);
    start += static_cast<std::size_t>(count);
  }

  double peak = 0.0, error = 0.0;
  std::size_t worst = 0;
  for (std::size_t i = 0; i < y.size(); ++i) {
    peak = std::max(peak, std::abs(expected[i]));
    const double e = std::abs(expected[i] - static_cast<double>(y[i]));
    if (e > error) {
      error = e;
      worst = i;
    }
  }
  if (worstSample != nullptr)
    *worstSample = worst;
  return error / peak;
}

} // namespace norva::testing
