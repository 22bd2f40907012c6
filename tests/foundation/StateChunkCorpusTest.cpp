// Replays the kept inputs of the state chunk fuzzer (tests/foundation/corpus/state_chunk)
// through the fuzzer's own checks.
#include "tests/foundation/TestSupport.h"
#include "tests/fuzz/state_chunk_check.h"

#include <gtest/gtest.h>

namespace norva::foundation {
namespace {

TEST(StateChunkCorpus, EveryInputRestoresSafely) {
  auto files = testing::repositoryRoot()
                   .getChildFile("tests/foundation/corpus/state_chunk")
                   .findChildFiles(juce::File::findFiles, false);
  files.sort();
  ASSERT_GE(files.size(), 20);

  testing::TestPlugin processor;
  for (const auto& file : files) {
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(testing::checkStateChunk(processor, static_cast<const uint8_t*>(bytes.getData()),
                                       bytes.getSize()),
              "")
        << file.getFileName();
  }

  // The complete seed is a real state: it lands.
  juce::MemoryBlock full;
  ASSERT_TRUE(files[files.indexOf(files[0].getSiblingFile("seed_full"))].loadFileAsData(full));
  processor.setStateInformation(full.getData(), static_cast<int>(full.getSize()));
  EXPECT_FLOAT_EQ(processor.value("gain"), -6.5f);
  EXPECT_EQ(processor.getParameterState().state.getProperty("presetName").toString(), "Bright");
}

} // namespace
} // namespace norva::foundation
