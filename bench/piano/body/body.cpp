// Speed of the instrument body and the output stage: their cost per second of audio (plate
// and room convolution included), the dense passage through the whole chain (engine, body,
// output stage) and the message-thread cost of new responses.
//
//   build/bench/bench_body --benchmark_counters_tabular=true

#include "piano/documents/BoardDocuments.h"
#include "piano/body/InstrumentBody.h"
#include "piano/body/OutputStage.h"
#include "piano/engine/PianoEngine.h"

#include "bench/BenchClock.h"
#include "bench/DensePassage.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using namespace norva::piano;

using norva::bench::threadSeconds;
constexpr double kRate = 48000.0;
constexpr int kSection = 256;

std::unique_ptr<InstrumentBody> makeBody(double roomSize) {
  auto body = std::make_unique<InstrumentBody>();
  body->prepare(kRate, kSection);
  body->updateResponses(boardData(ModelKind::smallGrand), 0.5, roomSize);
  return body;
}

// The eight signals of an engine section, all busy with quiet white noise.
struct NoiseSignals {
  explicit NoiseSignals(int length) {
    std::uint32_t noise = 0x2545F491u;
    for (auto& signal : all) {
      signal.resize(static_cast<std::size_t>(length));
      for (float& v : signal) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        v = 0.1f * (static_cast<float>(noise) / 4294967296.0f - 0.5f);
      }
    }
  }
  Section section() { return {all[0], all[1], {all[2], all[3], all[4], all[5]}, all[6], all[7]}; }
  std::array<std::vector<float>, 8> all;
};

// Output settings with every band, the compressor and a volume in use.
OutputStage::Settings busyOutput() {
  OutputStage::Settings settings;
  settings.eqLowDb = 2.0f;
  settings.eqMidDb = -1.5f;
  settings.eqHighDb = 3.0f;
  settings.compressorOn = true;
  settings.volumeDb = -3.0f;
  return settings;
}

// Body and output stage on 256-sample sections of noise, all eight signals busy: room size
// (x10) and lid (0 closed: lid filters in use, 1 open: bypassed) as arguments.
void BodyAndOutput(benchmark::State& state) {
  const double roomSize = static_cast<double>(state.range(0)) / 10.0;
  auto body = makeBody(roomSize);
  OutputStage output;
  output.prepare(kRate);
  const auto settings = busyOutput();
  Perspective perspective;
  perspective.lidOpening = static_cast<float>(state.range(1));
  NoiseSignals signals(kSection);
  const Section section = signals.section();
  const BoardData& board = boardData(ModelKind::smallGrand);
  juce::AudioBuffer<float> buffer(2, kSection);
  for (auto _ : state) {
    body->process(buffer, 0, kSection, section, board, perspective);
    output.process(buffer, kSection, settings);
    benchmark::ClobberMemory();
  }
  const double audio = static_cast<double>(state.iterations() * kSection) / kRate;
  state.counters["audio_s_per_s"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
  state.counters["ms_per_audio_s"] =
      benchmark::Counter(audio, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BodyAndOutput)->Args({4, 1})->Args({4, 0})->Args({10, 1})->Unit(benchmark::kMicrosecond);

// The body and output stage section by section on noise, block size and room size (x10) as
// arguments: the mean and the slowest section's CPU time over the section's real-time budget.
// The convolvers do some of their work only every few sections; a section that does it must
// still fit its budget with the engine's share beside it.
void BodySections(benchmark::State& state) {
  const int block = static_cast<int>(state.range(0));
  const double roomSize = static_cast<double>(state.range(1)) / 10.0;
  auto body = std::make_unique<InstrumentBody>();
  body->prepare(kRate, block);
  body->updateResponses(boardData(ModelKind::smallGrand), 0.5, roomSize);
  OutputStage output;
  output.prepare(kRate);
  const OutputStage::Settings settings;
  const Perspective perspective;
  NoiseSignals signals(block);
  const Section section = signals.section();
  const BoardData& board = boardData(ModelKind::smallGrand);
  juce::AudioBuffer<float> buffer(2, block);
  const int sections = static_cast<int>(4.0 * kRate) / block;
  double worst = 0.0, total = 0.0;
  std::int64_t count = 0;
  for (auto _ : state) {
    for (int s = 0; s < sections; ++s) {
      const double start = threadSeconds();
      body->process(buffer, 0, block, section, board, perspective);
      output.process(buffer, block, settings);
      benchmark::ClobberMemory();
      const double spent = threadSeconds() - start;
      worst = std::max(worst, spent);
      total += spent;
      ++count;
    }
  }
  const double budget = static_cast<double>(block) / kRate;
  state.counters["mean_of_budget"] = total / static_cast<double>(count) / budget;
  state.counters["worst_of_budget"] = worst / budget;
}
BENCHMARK(BodySections)
    ->Args({64, 4})
    ->Args({256, 4})
    ->Args({256, 10})
    ->Args({1024, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The dense passage of the engine benchmark (all 88 keys within 2 s with the sustain pedal
// down, then 10 s of ringing) through engine, body and output stage at the default settings.
// Reports the real-time factor and the worst section's CPU time over its budget (5.33 ms).
void DensePassageChain(benchmark::State& state) {
  const auto model = static_cast<ModelKind>(state.range(0));
  auto engine = std::make_unique<PianoEngine>(embeddedBoards());
  engine->setModel(model);
  engine->prepare(kRate);
  auto body = std::make_unique<InstrumentBody>();
  body->prepare(kRate, kSection);
  body->updateResponses(boardData(model), 0.5, 0.4);
  OutputStage output;
  output.prepare(kRate);
  const OutputStage::Settings settings;
  const Perspective perspective;
  const BoardData& board = engine->getSoundboard().data();
  juce::AudioBuffer<float> buffer(2, kSection);
  const auto sections = static_cast<std::size_t>(12.0 * kRate / kSection);
  double worst = 0.0;
  for (auto _ : state) {
    engine->reset();
    body->reset();
    output.reset();
    engine->setSustainPedal(1.0f);
    int nextKey = 0;
    for (std::size_t s = 0; s < sections; ++s) {
      const double t = static_cast<double>(s * kSection) / kRate;
      norva::bench::playDensePassageUntil(*engine, t, nextKey);
      const double start = threadSeconds();
      const auto section = engine->renderSection(kSection);
      body->process(buffer, 0, kSection, section, board, perspective);
      output.process(buffer, kSection, settings);
      benchmark::ClobberMemory();
      worst = std::max(worst, threadSeconds() - start);
    }
  }
  const double audio = static_cast<double>(state.iterations() * sections * kSection) / kRate;
  state.counters["audio_s_per_s"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
  state.counters["worst_section_of_budget"] = worst / (static_cast<double>(kSection) / kRate);
}
BENCHMARK(DensePassageChain)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

// Message thread: a new plate (warmth changes) or a new room (size x10 as argument),
// synthesised and built into a ready convolver.
void NewPlate(benchmark::State& state) {
  auto body = makeBody(0.0);
  double warmth = 0.3;
  for (auto _ : state) {
    warmth = warmth > 0.6 ? 0.3 : warmth + 0.05;
    body->updateResponses(boardData(ModelKind::concertGrand), warmth, 0.0);
  }
}
BENCHMARK(NewPlate)->Unit(benchmark::kMillisecond);

void NewRoom(benchmark::State& state) {
  const double size = static_cast<double>(state.range(0)) / 10.0;
  auto body = makeBody(size);
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    body->updateResponses(boardData(ModelKind::smallGrand), 0.5, flip ? size - 0.05 : size);
  }
}
BENCHMARK(NewRoom)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

// The room synthesis alone (size x10), without building a convolver from it.
void RoomSynthesis(benchmark::State& state) {
  const auto shape = roomShapeFor(static_cast<double>(state.range(0)) / 10.0);
  for (auto _ : state)
    benchmark::DoNotOptimize(synthesiseRoom(shape, kRate, InstrumentBody::kRoomSeed).left.data());
}
BENCHMARK(RoomSynthesis)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
