// libFuzzer harness: arbitrary bytes handed to setStateInformation of a processor on the
// plug-in base, as a host would hand over a saved (or damaged) state. See
// state_chunk_check.h for what must hold; a failed check aborts.
#include "tests/fuzz/state_chunk_check.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static norva::testing::TestPlugin processor;
  const auto failure = norva::testing::checkStateChunk(processor, data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
