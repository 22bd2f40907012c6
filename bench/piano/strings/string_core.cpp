// Speed of the string core: the modal bank, the string chorus and a whole key, in
// mode-samples per second, next to this machine's fused multiply-add peak.
//
//   build/bench/bench_string_core --benchmark_counters_tabular=true

#include "dsp/Simd.h"
#include "dsp/modal/ModalBank.h"
#include "piano/strings/PianoKey.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace norva;
constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = 256;

// Ten independent chains of 8-lane fused multiply-adds: the throughput ceiling of the
// instructions the resonator kernels use.
NORVA_HOT_KERNEL float fmaPeakKernel(std::size_t iterations, float seed) noexcept {
  constexpr int chains = 10;
  dsp::Float8 acc[chains];
  for (int c = 0; c < chains; ++c)
    acc[c] = dsp::splat8(seed + 0.01f * static_cast<float>(c));
  const dsp::Float8 m = dsp::splat8(0.999999f), a = dsp::splat8(1e-7f);
  for (std::size_t i = 0; i < iterations; ++i)
    for (int c = 0; c < chains; ++c)
      acc[c] = acc[c] * m + a;
  dsp::Float8 sum{};
  for (int c = 0; c < chains; ++c)
    sum += acc[c];
  return dsp::sumLanes(sum);
}

void FmaPeak(benchmark::State& state) {
  constexpr std::size_t iterations = 100000;
  for (auto _ : state)
    benchmark::DoNotOptimize(fmaPeakKernel(iterations, 1.0f));
  // 10 chains x 8 lanes of one fused multiply-add each per iteration.
  state.counters["fma_lanes_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * iterations * 80.0, benchmark::Counter::kIsRate);
}
BENCHMARK(FmaPeak);

void ModalBankRender(benchmark::State& state) {
  const auto modes = static_cast<std::size_t>(state.range(0));
  dsp::modal::ModalBank bank;
  bank.prepare(kRate, modes);
  std::vector<dsp::modal::Mode> list;
  for (std::size_t i = 0; i < modes; ++i)
    list.push_back({50.0 + 37.0 * static_cast<double>(i), -1.0, 1.0, 1.0f, 0.5f});
  bank.setModes(list);
  bank.excite(1.0f);
  std::vector<float> out(kBlock), tap(kBlock);
  for (auto _ : state) {
    bank.renderBlock(out, tap);
    benchmark::ClobberMemory();
  }
  state.counters["mode_samples_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * kBlock * modes), benchmark::Counter::kIsRate);
}
BENCHMARK(ModalBankRender)->Arg(16)->Arg(256)->Arg(512);

piano::NoteParameters noteOf(int key) {
  return piano::computeNote(piano::scaleDesign(piano::ModelKind::concertGrand), key, 440.0);
}

void ChorusRender(benchmark::State& state) {
  piano::NoteParameters note = noteOf(static_cast<int>(state.range(0)));
  note.fundamentalDecay = 0.0; // keep every group ringing for the whole measurement
  note.frequencyDamping = 0.0;
  piano::PianoChorus chorus;
  chorus.prepare(kRate);
  const double detune[] = {-0.2, 0.0, 0.2};
  chorus.configure(note, {}, detune, {}, {});
  chorus.excite(10.0f);
  std::vector<float> out(kBlock);
  for (auto _ : state) {
    chorus.renderBlock(out);
    benchmark::ClobberMemory();
  }
  state.counters["modes"] = static_cast<double>(chorus.size());
  state.counters["mode_samples_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kBlock * chorus.size()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(ChorusRender)->Arg(21)->Arg(60)->Arg(84);

// A whole key: a stroke (hammer in contact for the first milliseconds, then the strings ring
// freely), rendered for `range(1)` blocks after the stroke.
void KeyRender(benchmark::State& state) {
  piano::PianoKey key;
  key.prepare(kRate);
  key.setNote(noteOf(static_cast<int>(state.range(0))));
  const auto blocks = static_cast<std::size_t>(state.range(1));
  piano::Strike stroke;
  stroke.hammerSpeed = 4.0;
  std::vector<float> out(kBlock);
  std::size_t modeSamples = 0;
  for (auto _ : state) {
    key.strike(stroke);
    for (std::size_t b = 0; b < blocks; ++b)
      key.render(out);
    modeSamples += blocks * kBlock * key.getChorus().size();
  }
  state.counters["mode_samples_per_s"] =
      benchmark::Counter(static_cast<double>(modeSamples), benchmark::Counter::kIsRate);
}
// One block (hammer in contact for most of it), and 40 blocks (0.2 s, mostly free ringing).
BENCHMARK(KeyRender)->Args({60, 1})->Args({21, 1})->Args({60, 40})->Args({21, 40});

// Building the modes of a silent key at its stroke (coupled-string eigenproblems for every
// partial): the cost a note-on adds to its section.
void KeyConfigure(benchmark::State& state) {
  piano::PianoChorus chorus;
  chorus.prepare(kRate);
  const piano::NoteParameters note = noteOf(static_cast<int>(state.range(0)));
  const double detune[] = {-0.2, 0.0, 0.2};
  for (auto _ : state) {
    chorus.configure(note, {}, detune, {}, {});
    benchmark::ClobberMemory();
  }
  state.counters["modes"] = static_cast<double>(chorus.size());
}
BENCHMARK(KeyConfigure)->Arg(21)->Arg(40)->Arg(60)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
