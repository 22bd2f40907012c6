// The piano processor block by block, as a host's audio thread drives it: the mean and the
// slowest block's CPU time over the block's real-time budget, with the instrument idle (no
// notes: what the app and the plug-ins cost while nobody plays) and while a note is struck every
// 150 ms with the pedal going down and up every 2 s. And the cost of a long silence between two
// notes (`SilentHour`).
//
//   build/bench/bench_processor --benchmark_counters_tabular=true

#include "piano/processor/PianoProcessor.h"

#include "bench/BenchClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

using norva::bench::threadSeconds;
constexpr double kRate = 48000.0;

// Block size and whether notes are played as arguments; 20 s of audio per iteration.
void ProcessorBlocks(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const bool playing = state.range(1) != 0;
  auto processor = std::make_unique<norva::piano::PianoProcessor>();
  processor->setPlayConfigDetails(0, 2, kRate, block);
  processor->prepareToPlay(kRate, block);
  juce::AudioBuffer<float> buffer(2, block);
  juce::MidiBuffer midi;
  midi.ensureSize(1024);
  const std::int64_t blocks = static_cast<std::int64_t>(20.0 * kRate) / block;
  const auto noteEvery = static_cast<std::int64_t>(0.15 * kRate);
  const auto pedalEvery = static_cast<std::int64_t>(2.0 * kRate);
  std::uint32_t random = 1;
  double worst = 0.0, total = 0.0;
  std::int64_t count = 0, frame = 0;
  for (auto _ : state) {
    for (std::int64_t b = 0; b < blocks; ++b) {
      midi.clear();
      for (int i = 0; playing && i < block; ++i) {
        const std::int64_t f = frame + i;
        if (f % noteEvery == 0) {
          random = random * 1103515245u + 12345u;
          const int note = 36 + static_cast<int>((random >> 16) % 60);
          const int velocity = 30 + static_cast<int>((random >> 8) % 97);
          midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)), i);
          midi.addEvent(juce::MidiMessage::noteOff(1, note), std::min(i + 1, block - 1));
        }
        if (f % pedalEvery == 0)
          midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, (f / pedalEvery) % 2 ? 0 : 127),
                        i);
      }
      const double start = threadSeconds();
      processor->processBlock(buffer, midi);
      benchmark::ClobberMemory();
      const double spent = threadSeconds() - start;
      worst = std::max(worst, spent);
      total += spent;
      ++count;
      frame += block;
    }
  }
  const double budget = static_cast<double>(block) / kRate;
  state.counters["mean_of_budget"] = total / static_cast<double>(count) / budget;
  state.counters["worst_of_budget"] = worst / budget;
}
BENCHMARK(ProcessorBlocks)
    ->ArgsProduct({{64, 128, 256}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A note, a one-hour gap, another note: the gap rendered in host blocks of 512 samples (as
// the command-line renderer does), with silence passed over (argument 1) or every piece
// rendered (0). Reports the gap's real-time factor (CPU time) and the whole render's.
void SilentHour(benchmark::State& state) {
  const bool passing = state.range(0) != 0;
  constexpr int block = 512;
  constexpr double gapSeconds = 3600.0;
  double gapCpu = 0.0, totalCpu = 0.0;
  for (auto _ : state) {
    auto processor = std::make_unique<norva::piano::PianoProcessor>();
    processor->setPlayConfigDetails(0, 2, kRate, block);
    processor->prepareToPlay(kRate, block);
    processor->setQuietPassing(passing);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    const auto note = [&midi](int key) {
      midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(90)), 0);
      midi.addEvent(juce::MidiMessage::noteOff(1, key), block / 2);
    };
    const auto blocksIn = [](double seconds) {
      return static_cast<std::int64_t>(seconds * kRate) / block;
    };
    const double start = threadSeconds();
    note(60);
    for (std::int64_t b = 0; b < blocksIn(5.0); ++b) { // the first note rings out
      processor->processBlock(buffer, midi);
      midi.clear();
    }
    const double gapStart = threadSeconds();
    for (std::int64_t b = 0; b < blocksIn(gapSeconds); ++b)
      processor->processBlock(buffer, midi);
    benchmark::ClobberMemory();
    gapCpu += threadSeconds() - gapStart;
    note(64);
    for (std::int64_t b = 0; b < blocksIn(5.0); ++b) {
      processor->processBlock(buffer, midi);
      midi.clear();
    }
    benchmark::ClobberMemory();
    totalCpu += threadSeconds() - start;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["gap_realtime_factor"] = gapSeconds * runs / gapCpu;
  state.counters["gap_cpu_s"] = gapCpu / runs;
  state.counters["whole_realtime_factor"] = (gapSeconds + 10.0) * runs / totalCpu;
}
BENCHMARK(SilentHour)->Arg(1)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
