// Speed of the partitioned convolver alone, one channel, on each transform the build has:
// its CPU time per second of audio and the mean and worst block against the block's
// real-time budget (the block that completes the largest partitions costs the most).
//
//   build/bench/bench_convolver --benchmark_counters_tabular=true

#include "dsp/convolution/FftwRealFft.h"
#include "dsp/convolution/PartitionedConvolver.h"
#include "piano/body/JuceRealFft.h"

#include "bench/BenchClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using norva::bench::threadSeconds;
using norva::dsp::convolution::PartitionedConvolver;
using norva::dsp::convolution::RealFftFactory;
constexpr double kRate = 48000.0;

// Backend 0: FFTW (where built), 1: the framework's portable FFT.
RealFftFactory backend(std::int64_t index) {
#if NORVA_HAVE_FFTW
  if (index == 0)
    return &norva::dsp::convolution::makeFftwRealFft;
#endif
  (void)index;
  return &norva::piano::makeJuceRealFft;
}

std::vector<float> noise(std::size_t length, std::uint32_t seed, float decay) {
  std::vector<float> values(length);
  for (std::size_t i = 0; i < length; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    const float white = static_cast<float>(seed) / 4294967296.0f - 0.5f;
    values[i] = white * std::exp(-decay * static_cast<float>(i) / static_cast<float>(length));
  }
  return values;
}

// Backend, response length in ms (120: a plate, 2200: a room of size 0.4, 4200: size 1) and
// block size as arguments; 8 s of noise per iteration.
void Convolver(benchmark::State& state) {
#if !NORVA_HAVE_FFTW
  if (state.range(0) == 0) {
    state.SkipWithError("built without FFTW");
    return;
  }
#endif
  const auto length =
      static_cast<std::size_t>(static_cast<double>(state.range(1)) * kRate / 1000.0);
  const int block = static_cast<int>(state.range(2));
  const auto response = noise(length, 0x9E3779B9u, 6.0f);
  PartitionedConvolver convolver(backend(state.range(0)));
  convolver.load(response.data(), static_cast<int>(length), block);
  const auto input = noise(static_cast<std::size_t>(block), 0x2545F491u, 0.0f);
  std::vector<float> io(input.size());
  const int blocks = static_cast<int>(8.0 * kRate) / block;
  double worst = 0.0, total = 0.0;
  std::int64_t count = 0;
  for (auto _ : state) {
    for (int b = 0; b < blocks; ++b) {
      std::copy(input.begin(), input.end(), io.begin());
      const double start = threadSeconds();
      convolver.process(io.data(), block);
      const double spent = threadSeconds() - start;
      benchmark::DoNotOptimize(io.data());
      worst = std::max(worst, spent);
      total += spent;
      ++count;
    }
  }
  const double budget = static_cast<double>(block) / kRate;
  const double audio = static_cast<double>(count * block) / kRate;
  state.counters["ms_per_audio_s"] = 1000.0 * total / audio;
  state.counters["mean_block_us"] = 1e6 * total / static_cast<double>(count);
  state.counters["worst_block_us"] = 1e6 * worst;
  state.counters["worst_of_budget"] = worst / budget;
}
BENCHMARK(Convolver)
    ->ArgsProduct({{0, 1}, {120, 2200, 4200}, {64, 256}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Message thread: loading a room of 4.2 s (partitions transformed, buffers allocated).
void ConvolverLoad(benchmark::State& state) {
#if !NORVA_HAVE_FFTW
  if (state.range(0) == 0) {
    state.SkipWithError("built without FFTW");
    return;
  }
#endif
  const auto length = static_cast<std::size_t>(4.2 * kRate);
  const auto response = noise(length, 0x9E3779B9u, 6.0f);
  PartitionedConvolver convolver(backend(state.range(0)));
  for (auto _ : state)
    convolver.load(response.data(), static_cast<int>(length), 256);
}
BENCHMARK(ConvolverLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
