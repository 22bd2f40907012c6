// libFuzzer harness: arbitrary bytes handed to the piano processor's setStateInformation, as
// a host hands over a saved (or damaged) state. The checks are state_chunk_check.h's; a failed
// check aborts. With NORVA_WRITE_SEEDS=folder it writes its seeds (piano_state_seeds.h) there
// and ends.
#include "tests/fuzz/piano_state_seeds.h"
#include "tests/fuzz/state_chunk_check.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The processors are made once: a fresh home folder first, so that no user preset or MIDI
// library of the machine takes part.
norva::piano::PianoProcessor& processor(int which) {
  static const bool home = [] {
    const auto folder = juce::File::createTempFile("piano-state-fuzz");
    folder.createDirectory();
    return ::setenv("HOME", folder.getFullPathName().toRawUTF8(), 1) == 0;
  }();
  (void)home;
  static norva::piano::PianoProcessor first, second;
  return which == 0 ? first : second;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seeds = std::getenv("NORVA_WRITE_SEEDS");
  if (seeds == nullptr)
    return 0;
  const juce::File folder(seeds);
  folder.createDirectory();
  for (const auto& [name, bytes] : norva::piano::testing::pianoStateSeeds(processor(0)))
    folder.getChildFile(name).replaceWithData(bytes.getData(), bytes.getSize());
  std::exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto failure = norva::testing::checkStateChunk(processor(0), processor(1), data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
