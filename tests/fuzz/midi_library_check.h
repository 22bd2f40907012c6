// The checks of the MIDI library fuzzer, shared with the unit test that replays its corpus:
// reading any bytes as the library's settings file never crashes and never changes the
// file, gives lists without duplicates, and registering a folder afterwards saves a file
// that reads back as the lists it had plus that folder.
#pragma once

#include "piano/midi/MidiLibrary.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace norva::testing {

// Writes the bytes as `settings` (a midi-library.json) and checks the library built from
// it; `songs` is an existing empty folder to register. Empty when all holds, else what failed.
inline std::string checkMidiLibraryFile(const juce::File& settings, const juce::File& songs,
                                        const uint8_t* data, size_t size) {
  if (!fuzz::writeBytes(settings, data, size))
    return "cannot write the settings file";

  const piano::MidiLibrary library(settings);
  juce::MemoryBlock unchanged;
  if (!settings.loadFileAsData(unchanged) || unchanged.getSize() != size ||
      (size > 0 && std::memcmp(unchanged.getData(), data, size) != 0))
    return "reading changed the file";

  for (const auto* list : {&library.getFolders(), &library.getFiles()})
    for (int i = 0; i < list->size(); ++i)
      if (list->indexOf((*list)[i]) != i)
        return "a duplicate entry: " + (*list)[i].toStdString();

  auto changed = library;
  if (!changed.addFolder(songs).ok())
    return "registering a folder failed";
  auto expectedFolders = library.getFolders();
  expectedFolders.addIfNotAlreadyThere(songs.getFullPathName());

  const piano::MidiLibrary reread(settings);
  if (reread.getFolders() != expectedFolders)
    return "the saved folders read back differently";
  if (reread.getFiles() != library.getFiles())
    return "the saved files read back differently";
  return {};
}

} // namespace norva::testing
