// A state restored (or a program chosen) while the instrument runs sounds from the next block
// on exactly as the same state prepared afresh: nothing waits for the message thread's response
// check, whose moment depends on the machine, so a session plays and exports the same samples
// every time.
#include "tests/piano/processor/PianoProcessorTestSupport.h"
#include "tests/piano/processor/ScriptedRender.h"

#include <gtest/gtest.h>

#include <functional>

namespace norva::piano {
namespace {

using testing::midiAt;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

std::vector<testing::ScriptStep> chord() {
  std::vector<testing::ScriptStep> script;
  for (const int note : {43, 59, 67, 76})
    script.push_back(midiAt(0, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100))));
  return script;
}

// The first sample where two renders differ, or -1.
int firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
  for (int i = 0; i < a.getNumSamples(); ++i)
    for (int channel = 0; channel < 2; ++channel)
      if (a.getSample(channel, i) != b.getSample(channel, i))
        return i;
  return -1;
}

// Plays the chord from the block after `change`, with the message thread's response check
// coming by once, before block `check`.
juce::AudioBuffer<float> playWithCheckAt(const std::function<void(PianoProcessor&)>& change,
                                         int check) {
  auto processor = testing::preparedProcessor(kRate, kBlock);
  testing::renderScript(*processor, {}, 4 * kBlock, kBlock);
  change(*processor);
  juce::AudioBuffer<float> output(2, 40 * kBlock);
  juce::AudioBuffer<float> block(2, kBlock);
  juce::MidiBuffer midi;
  for (int b = 0; b < 40; ++b) {
    if (b == check)
      processor->checkResponses();
    midi.clear();
    if (b == 0)
      for (const auto& step : chord())
        midi.addEvent(step.message, 0);
    block.clear();
    processor->processBlock(block, midi);
    for (int channel = 0; channel < 2; ++channel)
      output.copyFrom(channel, b * kBlock, block, channel, 0, kBlock);
  }
  return output;
}

TEST(RestoredStateTiming, AStateOrProgramSoundsTheSameWhenEverTheResponseCheckComes) {
  testing::ScopedConfigFolder config;
  // The state of another model in a warmer, larger room than the defaults.
  juce::MemoryBlock state;
  {
    auto source = testing::preparedProcessor(kRate, kBlock);
    testing::setParameter(*source, "model", 1.0f);
    testing::setParameter(*source, "warmth", 0.9f);
    testing::setParameter(*source, "roomSize", 0.8f);
    source->getStateInformation(state);
  }
  const std::pair<const char*, std::function<void(PianoProcessor&)>> changes[] = {
      {"state",
       [&](PianoProcessor& p) {
         p.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
       }},
      {"program", [](PianoProcessor& p) { p.setCurrentProgram(p.getNumPrograms() - 1); }},
  };
  for (const auto& [what, change] : changes) {
    const auto early = playWithCheckAt(change, 1);
    EXPECT_EQ(firstDifference(playWithCheckAt(change, 20), early), -1) << what;
  }
}

} // namespace
} // namespace norva::piano
