// Loading a large MIDI file and scanning a large library folder (both message-thread work).
#include "piano/midi/MidiLibrary.h"
#include "piano/midi/MidiSong.h"
#include "tests/piano/midi/MidiTestFiles.h"

#include <benchmark/benchmark.h>

namespace {

// A 100 000-note piece (200 000 events, 100 000 beats) read from disk and converted.
void loadLargeMidiFile(benchmark::State& state) {
  const juce::TemporaryFile temporary(".mid");
  const auto bytes = norva::testing::midi::manyNotes(static_cast<int>(state.range(0)));
  if (!temporary.getFile().replaceWithData(bytes.data(), bytes.size())) {
    state.SkipWithError("cannot write the MIDI file");
    return;
  }
  for (auto _ : state) {
    auto song = norva::piano::loadMidiSong(temporary.getFile());
    benchmark::DoNotOptimize(song);
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(loadLargeMidiFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// The conversion alone (tempo map, merge, sort, beat grid) of the same piece, already parsed.
void convertLargeMidiFile(benchmark::State& state) {
  const auto bytes = norva::testing::midi::manyNotes(static_cast<int>(state.range(0)));
  juce::MemoryInputStream stream(bytes.data(), bytes.size(), false);
  juce::MidiFile parsed;
  if (!parsed.readFrom(stream, true)) {
    state.SkipWithError("cannot parse the MIDI file");
    return;
  }
  for (auto _ : state) {
    auto song = norva::piano::makeMidiSong(parsed, juce::File("/bench/piece.mid"));
    benchmark::DoNotOptimize(song);
  }
}
BENCHMARK(convertLargeMidiFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// A library with one registered folder of 6000 MIDI files in 20 subfolders (5000 kept).
void scanLibraryFolder(benchmark::State& state) {
  const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory)
                        .getNonexistentChildFile("midi-library-bench", "", false);
  const auto folder = root.getChildFile("music");
  const int files = static_cast<int>(state.range(0));
  for (int i = 0; i < files; ++i)
    folder.getChildFile("set " + juce::String(i % 20))
        .getChildFile("Piece " + juce::String(i) + ".mid")
        .create();
  norva::piano::MidiLibrary library(root.getChildFile("midi-library.json"));
  if (!library.addFolder(folder).ok()) {
    state.SkipWithError("cannot save the library");
    root.deleteRecursively();
    return;
  }
  for (auto _ : state) {
    library.rescan();
    benchmark::DoNotOptimize(library.getSongs().size());
  }
  state.counters["songs"] = static_cast<double>(library.getSongs().size());
  root.deleteRecursively();
}
BENCHMARK(scanLibraryFolder)->Arg(6000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
