// Replays the MIDI library corpus (hand-made seeds and inputs the fuzzer found interesting)
// through the fuzzer's own checks: no crash, the file unchanged by reading, and a saved
// library that reads back as it was.
#include "tests/foundation/TestSupport.h"
#include "tests/fuzz/midi_library_check.h"

#include <gtest/gtest.h>

namespace {

juce::Array<juce::File> corpusFiles() {
  auto files = norva::testing::repositoryRoot()
                   .getChildFile("tests/piano/midi/corpus/midi_library")
                   .findChildFiles(juce::File::findFiles, false, "*");
  files.sort();
  return files;
}

TEST(MidiLibraryCorpus, EverySettingsFileReadsWithoutChangeAndSavesBackWhole) {
  const auto files = corpusFiles();
  ASSERT_GE(files.size(), 10);
  norva::testing::ScratchFolder scratch;
  const auto songs = scratch.child("songs");
  ASSERT_TRUE(songs.createDirectory().wasOk());
  const auto settings = scratch.child("midi-library.json");
  for (const auto& input : files) {
    SCOPED_TRACE(input.getFileName().toStdString());
    juce::MemoryBlock bytes;
    ASSERT_TRUE(input.loadFileAsData(bytes));
    EXPECT_EQ(norva::testing::checkMidiLibraryFile(
                  settings, songs, static_cast<const uint8_t*>(bytes.getData()), bytes.getSize()),
              "");
  }
}

} // namespace
