// Cost of the action noises: CPU time per second of audio for bursts of key strokes (each a
// key-down and, 0.1 s later, its key-up with the damper landing), for the free ring-out of each
// resonator, and for an idle action.
//
//   build/bench/bench_action --benchmark_counters_tabular=true

#include "piano/action/PianoAction.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using norva::piano::ActionResonator;
using norva::piano::PianoAction;
constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 256;
// One second of audio in whole blocks.
constexpr std::size_t kBlocks = 188;

struct Buffers {
  std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);
  void render(PianoAction& action) {
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    action.process(left, right);
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(right.data());
  }
};

void reportAudioRate(benchmark::State& state) {
  // Seconds of audio rendered per second of CPU time (1 = just real time on one core).
  state.counters["audio_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlocks * kBlock / kRate,
                         benchmark::Counter::kIsRate);
}

// `strokes` key strokes spread over one second, on keys walking up the keyboard, rendered
// together with their noises in 256-sample blocks (calls land on block boundaries, as they do
// in the engine's sections).
void ActionBurst(benchmark::State& state) {
  const auto strokes = static_cast<std::size_t>(state.range(0));
  PianoAction action;
  action.prepare(kRate);
  Buffers buffers;
  const std::size_t upDelay = static_cast<std::size_t>(0.1 * kRate) / kBlock;
  for (auto _ : state) {
    action.reset();
    for (std::size_t b = 0; b < kBlocks; ++b) {
      for (std::size_t i = 0; i < strokes; ++i) {
        const std::size_t down = i * kBlocks / strokes;
        const std::size_t key = (i * 7) % 88;
        if (down == b)
          action.keyDown(key, 1.0f + 0.5f * static_cast<float>(i % 8), 1.0f);
        if (down + upDelay == b)
          action.keyUp(key, 0.5f, 1.0f, true);
      }
      buffers.render(action);
    }
  }
  reportAudioRate(state);
}
BENCHMARK(ActionBurst)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// Free ringing of one resonator (0 keybed, 1 lever, 2 frame, 3 hammer): a 4-sample contact,
// then 16 blocks of ring-out, all within its tail. Counts mode updates per second.
void ResonatorRing(benchmark::State& state) {
  const ActionResonator::Design designs[] = {
      norva::piano::action::keybedDesign, norva::piano::action::leverDesign,
      norva::piano::action::frameDesign, norva::piano::action::hammerDesign};
  ActionResonator resonator;
  resonator.prepare(kRate, designs[state.range(0)]);
  ActionResonator::Contact contact;
  contact.amplitude = 1.0f;
  contact.roughness = 1.0f;
  contact.position = 0.4f;
  std::vector<float> left(kBlock), right(kBlock);
  constexpr std::size_t blocks = 16;
  for (auto _ : state) {
    resonator.reset();
    resonator.strike(contact);
    for (std::size_t b = 0; b < blocks; ++b) {
      resonator.process(left, right, 1.0f);
      benchmark::ClobberMemory();
    }
  }
  state.counters["mode_samples_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * blocks * kBlock * resonator.size()),
      benchmark::Counter::kIsRate);
}
BENCHMARK(ResonatorRing)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Nothing sounding: the cost of asking.
void ActionIdle(benchmark::State& state) {
  PianoAction action;
  action.prepare(kRate);
  Buffers buffers;
  for (auto _ : state)
    for (std::size_t b = 0; b < kBlocks; ++b)
      buffers.render(action);
  reportAudioRate(state);
}
BENCHMARK(ActionIdle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
