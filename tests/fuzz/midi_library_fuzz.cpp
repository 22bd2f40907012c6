// libFuzzer harness: arbitrary bytes as the MIDI library's settings file. See
// midi_library_check.h for what must hold; a failed check aborts.
#include "tests/fuzz/midi_library_check.h"

#include <cstdint>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const juce::File folder =
      juce::File::getSpecialLocation(juce::File::tempDirectory)
          .getChildFile("norva-library-fuzz-" + juce::String(::getpid()));
  static const juce::File songs = folder.getChildFile("songs");
  songs.createDirectory();
  norva::fuzz::check(norva::testing::checkMidiLibraryFile(folder.getChildFile("midi-library.json"),
                                                          songs, data, size)
                         .empty());
  return 0;
}
