// Speed of the piano engine: a single key, a dense passage, the soundboard alone and the
// sympathetic strings with every damper lifted.
//
//   build/bench/bench_engine --benchmark_counters_tabular=true

#include "piano/documents/BoardDocuments.h"
#include "piano/engine/PianoEngine.h"

#include "bench/BenchClock.h"
#include "bench/DensePassage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace norva::piano;

using norva::bench::threadSeconds;
constexpr double kRate = 48000.0;
constexpr std::size_t kSection = 256;

std::unique_ptr<PianoEngine> makeEngine(int model) {
  auto engine = std::make_unique<PianoEngine>(embeddedBoards());
  engine->setModel(static_cast<ModelKind>(model));
  engine->prepare(kRate);
  return engine;
}

// Middle C struck fortissimo and left ringing for 4 seconds (key held, pedal up).
void SingleKey(benchmark::State& state) {
  auto engine = makeEngine(static_cast<int>(state.range(0)));
  const auto sections = static_cast<std::size_t>(4.0 * kRate / kSection);
  for (auto _ : state) {
    engine->reset();
    engine->noteOn(60, 1.0f);
    for (std::size_t s = 0; s < sections; ++s)
      benchmark::DoNotOptimize(engine->renderSection(kSection).soundboardLeft.data());
  }
  const double audio = static_cast<double>(state.iterations() * sections * kSection) / kRate;
  state.counters["audio_s_per_s"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(SingleKey)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// All 88 keys struck within 2 seconds (bass to treble, rising and falling velocity) with the
// sustain pedal down, then 10 seconds of ringing. Reports the real-time factor and the worst
// 256-sample section's CPU time as a fraction of its real-time budget (5.33 ms at 48 kHz).
void DensePassage(benchmark::State& state) {
  auto engine = makeEngine(static_cast<int>(state.range(0)));
  const auto sections = static_cast<std::size_t>(12.0 * kRate / kSection);
  double worst = 0.0, worstAt = 0.0;
  std::vector<double> times;
  times.reserve(sections * 8);
  for (auto _ : state) {
    engine->reset();
    engine->setSustainPedal(1.0f);
    int nextKey = 0;
    for (std::size_t s = 0; s < sections; ++s) {
      const double t = static_cast<double>(s * kSection) / kRate;
      norva::bench::playDensePassageUntil(*engine, t, nextKey);
      const double start = threadSeconds();
      benchmark::DoNotOptimize(engine->renderSection(kSection).soundboardLeft.data());
      const double took = threadSeconds() - start;
      times.push_back(took);
      if (took > worst) {
        worst = took;
        worstAt = t;
      }
    }
  }
  const double audio = static_cast<double>(state.iterations() * sections * kSection) / kRate;
  state.counters["audio_s_per_s"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
  state.counters["worst_section_of_budget"] = worst / (static_cast<double>(kSection) / kRate);
  state.counters["worst_section_at_s"] = worstAt;
  // The 99.9th percentile separates the passage's own slowest sections from rare outliers of
  // the machine (preemption of the virtual CPU counts as thread time).
  std::sort(times.begin(), times.end());
  const double p999 =
      times[static_cast<std::size_t>(0.999 * static_cast<double>(times.size() - 1))];
  state.counters["p999_section_of_budget"] = p999 / (static_cast<double>(kSection) / kRate);
}
BENCHMARK(DensePassage)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(6);

// The soundboard alone: bank 0 driven at every port, with all ports listening.
void SoundboardProcess(benchmark::State& state) {
  Soundboard board(embeddedBoards());
  board.prepare(kRate);
  board.select(static_cast<ModelKind>(state.range(0)));
  board.setPerspective(0.3f, 0.5f);
  std::vector<float> input(kPorts * kMaxSection, 0.0f);
  for (std::size_t i = 0; i < input.size(); i += 7)
    input[i] = 0.01f;
  std::vector<float> left(kSection), right(kSection);
  std::vector<float> ports(kPorts * kMaxSection);
  std::array<bool, kPorts> listening{};
  listening.fill(true);
  for (auto _ : state) {
    board.process(Soundboard::Bank::strings, input, kSection, left, right, ports, listening, {});
    benchmark::ClobberMemory();
  }
  const double audio = static_cast<double>(state.iterations() * kSection) / kRate;
  state.counters["audio_s_per_s"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
  state.counters["modes"] = static_cast<double>(board.modeCount());
}
BENCHMARK(SoundboardProcess)->DenseRange(0, 2);

// The sympathetic strings with every damper lifted: all 88 strings and the duplex excited.
void SympatheticAllFree(benchmark::State& state) {
  const auto model = static_cast<ModelKind>(state.range(0));
  Soundboard board(embeddedBoards());
  board.prepare(kRate);
  board.select(model);
  SympatheticResonance strings;
  strings.prepare(kRate);
  std::array<NoteParameters, 88> notes;
  for (int k = 0; k < 88; ++k) {
    notes[static_cast<std::size_t>(k)] = computeNote(scaleDesign(model), k + 21, 440.0);
    strings.setNote(k, notes[static_cast<std::size_t>(k)], {}, board.data(),
                    board.bridgeCoupling(k));
    strings.setDamperEngagement(k, 0.0);
  }
  strings.setDuplex(notes, board.data());
  strings.setCoupling(static_cast<float>(board.data().sympathetic));
  std::vector<float> motion(12 * 256), high(12 * 256), force(12 * 256), zones(4 * 256);
  for (std::size_t i = 0; i < motion.size(); ++i)
    motion[i] = (i % 13 == 0) ? 1e-3f : 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(strings.render(true, motion, high, kSection, force, zones));
  }
  const double audio = static_cast<double>(state.iterations() * kSection) / kRate;
  state.counters["audio_s_per_s"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
}
BENCHMARK(SympatheticAllFree)->DenseRange(0, 2);

} // namespace

BENCHMARK_MAIN();
