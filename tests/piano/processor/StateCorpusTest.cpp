// The piano's saved state under damage: the seeds of its state fuzzer (every factory preset's
// state, cut short and with bits flipped) and the inputs the fuzzer kept
// (tests/piano/processor/corpus/state) go through the fuzzer's own checks. A state that cannot
// be read changes nothing and is reported once; a state of a later version loads what this
// one knows.
#include "tests/fuzz/piano_state_seeds.h"
#include "tests/fuzz/state_chunk_check.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace norva::piano {
namespace {

// Collects what is written to the log while it lives.
class CapturedLog : public juce::Logger {
public:
  // Installing itself as the current logger means only one CapturedLog should live at a time; the
  // destructor resets the logger to none, not to any earlier one.
  CapturedLog() { juce::Logger::setCurrentLogger(this); }
  ~CapturedLog() override { juce::Logger::setCurrentLogger(nullptr); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;
  juce::StringArray lines;

private:
  // Every message becomes its own entry, so a test can count how many lines one call produced.
  void logMessage(const juce::String& message) override { lines.add(message); }
};

// Callers expect an empty string for a chunk that passed; any other text is printed with the
// failure.
std::string check(PianoProcessor& processor, PianoProcessor& copy, const juce::MemoryBlock& bytes) {
  return norva::testing::checkStateChunk(
      processor, copy, static_cast<const uint8_t*>(bytes.getData()), bytes.getSize());
}

TEST(StateCorpus, EverySeedAndKeptInputRestoresSafely) {
  testing::ScopedConfigFolder config;
  PianoProcessor processor, copy;
  const auto seeds = testing::pianoStateSeeds(processor);
  // Requiring more than 30 seeds keeps a shrunken or empty seed list from passing without checking
  // anything.
  ASSERT_GT(seeds.size(), 30u);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(check(processor, copy, bytes), "") << name;

  auto kept = norva::testing::repositoryRoot()
                  .getChildFile("tests/piano/processor/corpus/state")
                  .findChildFiles(juce::File::findFiles, false);
  // The same processor and copy take every file in turn, so sorting gives the run a fixed order.
  kept.sort();
  for (const auto& file : kept) {
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(check(processor, copy, bytes), "") << file.getFileName();
  }
}

TEST(StateCorpus, AnUnreadableStateChangesNothingAndIsReportedOnce) {
  testing::ScopedConfigFolder config;
  PianoProcessor processor;
  // Moving values away from their defaults lets a read that silently reset the state show up in
  // the comparison below.
  testing::setParameter(processor, "volume", -7.5f);
  testing::setParameter(processor, "model", 1.0f);
  processor.getParameterState().state.setProperty("presetName", "Mine", nullptr);
  juce::MemoryBlock good;
  processor.getStateInformation(good);

  // A chunk cut to a third of its length, 11 bytes of plain text, and an empty block.
  const juce::MemoryBlock damaged[] = {
      juce::MemoryBlock(good.getData(), good.getSize() / 3),
      juce::MemoryBlock("not a state", 11),
      juce::MemoryBlock(),
  };
  for (const auto& bytes : damaged) {
    // A fresh capture for each attempt, so each must log exactly one line.
    CapturedLog log;
    processor.setStateInformation(bytes.getData(), static_cast<int>(bytes.getSize()));
    EXPECT_EQ(log.lines.size(), 1) << log.lines.joinIntoString("\n");
    EXPECT_TRUE(log.lines[0].contains("could not be read")) << log.lines[0];
    EXPECT_FALSE(processor.getStateProblem().isEmpty());
    juce::MemoryBlock after;
    processor.getStateInformation(after);
    // Identical bytes show that the volume, model and preset name all survived the failed read.
    EXPECT_EQ(after, good);
  }

  // A good state afterwards must log nothing and clear the problem left by the damaged ones.
  CapturedLog log;
  processor.setStateInformation(good.getData(), static_cast<int>(good.getSize()));
  EXPECT_TRUE(log.lines.isEmpty());
  EXPECT_TRUE(processor.getStateProblem().isEmpty());
}

TEST(StateCorpus, AStateOfALaterVersionLoadsWhatThisOneKnows) {
  testing::ScopedConfigFolder config;
  PianoProcessor writer, reader;
  const auto future = testing::futureState(writer);
  ASSERT_GT(future.getSize(), 0u);
  reader.setStateInformation(future.getData(), static_cast<int>(future.getSize()));
  EXPECT_TRUE(reader.getStateProblem().isEmpty());
  EXPECT_EQ(reader.getParameterState().state.getProperty("presetName").toString(),
            "From the future");
  // The tolerance scales with the range: for a range of 0 to 10 it is 0.001.
  for (const auto& spec : kParameterTable) {
    auto* parameter = reader.getParameterState().getParameter(spec.id);
    const float expected = parameter->convertFrom0to1(0.6f);
    EXPECT_NEAR(reader.getParameterState().getRawParameterValue(spec.id)->load(), expected,
                1.0e-4f * (spec.maximum - spec.minimum))
        << spec.id;
  }
  EXPECT_EQ(reader.getParameterState().getParameter("stringResonanceOfTomorrow"), nullptr);

  // It plays.
  reader.setPlayConfigDetails(0, 2, 48000.0, 512);
  reader.prepareToPlay(48000.0, 512);
  juce::AudioBuffer<float> buffer(2, 512);
  juce::MidiBuffer midi;
  midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
  float peak = 0.0f;
  // The note-on is sent only in the first block, because the MIDI buffer is cleared after it; ten
  // blocks of 512 samples at 48 kHz cover about 107 ms.
  for (int block = 0; block < 10; ++block) {
    reader.processBlock(buffer, midi);
    midi.clear();
    peak = std::max(peak, buffer.getMagnitude(0, 512));
  }
  EXPECT_GT(peak, 1.0e-3f);
  EXPECT_TRUE(std::isfinite(peak));
}

} // namespace
} // namespace norva::piano
