// The cost of a ten-note chord arriving inside one 64-sample block at 48 kHz: the ten
// note-ons and the rendering of that block, on silent keys (each stroke takes its modes).
//
//   build/bench/bench_note_on --benchmark_counters_tabular=true
#include "bench/BenchClock.h"
#include "piano/documents/BoardDocuments.h"
#include "piano/engine/PianoEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <thread>

using namespace norva;
using namespace norva::piano;

namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 64;
constexpr double kBudget = static_cast<double>(kBlock) / kRate; // 1.33 ms

// A chord of ten notes spread over about three octaves, rooted at `root`.
constexpr int kChord[] = {0, 7, 12, 16, 19, 24, 28, 31, 36, 40};

// Arguments: model (0 small grand, 1 upright, 2 concert grand); designed modes (1) or modes
// designed at every stroke on the audio thread (0).
void ChordNoteOn(benchmark::State& state) {
  auto engine = std::make_unique<PianoEngine>(embeddedBoards());
  engine->setModel(static_cast<ModelKind>(state.range(0)));
  engine->prepare(kRate);
  engine->useDesignedModes(state.range(1) != 0);
  double total = 0.0, worst = 0.0, strokes = 0.0, worstStrokes = 0.0;
  int chords = 0;
  for (auto _ : state) {
    engine->reset();
    const int root = 21 + (chords * 5) % 48; // every chord on other keys
    const double start = bench::threadSeconds();
    for (const int offset : kChord)
      engine->noteOn(root + offset, 0.75f);
    const double struck = bench::threadSeconds();
    benchmark::DoNotOptimize(engine->renderSection(kBlock).directLeft.data());
    const double seconds = bench::threadSeconds() - start;
    state.SetIterationTime(seconds);
    total += seconds;
    worst = std::max(worst, seconds);
    strokes += struck - start;
    worstStrokes = std::max(worstStrokes, struck - start);
    ++chords;
  }
  state.counters["mean_of_block"] = total / chords / kBudget;
  state.counters["worst_of_block"] = worst / kBudget;
  state.counters["mean_strokes_us"] = strokes / chords * 1e6;
  state.counters["worst_strokes_us"] = worstStrokes * 1e6;
}
BENCHMARK(ChordNoteOn)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->UseManualTime()
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond);

// One key struck at rest with modes designed ahead, read in place as the engine reads the
// library's set, and the 64-sample block of its hammer contact, to see where the chord's block
// goes. Argument: the MIDI note.
void KeyStroke(benchmark::State& state) {
  const int note = static_cast<int>(state.range(0));
  const NoteParameters parameters = computeNote(scaleDesign(ModelKind::smallGrand), note, 440.0);
  auto modes = std::make_unique<KeyModes>();
  modes->allocate();
  PianoKey::designModes(*modes, kRate, parameters, Voicing{}, {}, {});
  tableRestLogs(*modes);
  auto key = std::make_unique<PianoKey>();
  key->prepare(kRate);
  key->setNote(parameters);
  Strike stroke;
  stroke.hammerSpeed = PianoEngine::hammerSpeedFor(0.75f, 1.0);
  std::array<float, kBlock> block{};
  for (auto _ : state) {
    key->reset();
    key->strike(stroke, modes.get(), true);
    key->render(block);
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["modes"] = static_cast<double>(key->getChorus().size());
}
BENCHMARK(KeyStroke)->Arg(33)->Arg(60)->Arg(84)->Arg(96)->Arg(106)->Unit(benchmark::kMicrosecond);

// The first stroke after a voicing move, once the worker has built the new set, while the
// sustain pedal holds keys that read the old set in place: those not yet given back in the
// blocks between (four a block) copy their modes before the library takes the new set.
// Arguments: the keys sounding, the 64-sample blocks rendered between the build and the stroke.
void StrokeAfterVoicingMove(benchmark::State& state) {
  auto engine = std::make_unique<PianoEngine>(embeddedBoards());
  engine->prepare(kRate);
  const int sounding = static_cast<int>(state.range(0));
  double worst = 0.0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine->reset();
    engine->setSustainPedal(1.0f);
    for (int k = 0; k < sounding; ++k)
      engine->noteOn(21 + k * 88 / sounding, 0.7f);
    benchmark::DoNotOptimize(engine->renderSection(kBlock).directLeft.data());
    const int before = engine->getModeLibrary().builtCount();
    Voicing voicing;
    voicing.unison = 0.2 + 0.1 * (++round % 2); // another voicing every round
    engine->setVoicing(voicing);
    engine->noteOn(108, 0.5f); // asks for the new set
    while (engine->getModeLibrary().builtCount() <= before)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int b = 0; b < state.range(1); ++b)
      benchmark::DoNotOptimize(engine->renderSection(kBlock).directLeft.data());
    state.ResumeTiming();
    const double start = bench::threadSeconds();
    engine->noteOn(107, 0.7f);
    const double seconds = bench::threadSeconds() - start;
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
  }
  state.counters["worst_us"] = worst * 1e6;
}
BENCHMARK(StrokeAfterVoicingMove)
    ->ArgsProduct({{10, 44}, {0, 16}})
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMicrosecond);

// A full design of all 88 keys' modes for a new voicing or model, on the library's worker.
void DesignAllKeys(benchmark::State& state) {
  Soundboard soundboard(embeddedBoards());
  soundboard.prepare(kRate);
  KeyModeLibrary library;
  for (auto _ : state)
    library.prepare(kRate, soundboard, embeddedBoards(),
                    {static_cast<ModelKind>(state.range(0)), Voicing{}});
}
BENCHMARK(DesignAllKeys)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
