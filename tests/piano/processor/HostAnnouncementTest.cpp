// An LV2 host learns parameter values only from the plug-in's reports, and the plug-in reports
// a value only when it changes: the processor reports every value when audio starts and when a
// state is restored, so a host never shows values it has guessed. Hosts of the other formats
// read the values themselves and are told nothing extra (a report there marks the host's
// project as changed).
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace norva::piano {
namespace {

// Counts the value reports of each parameter.
struct Reports : juce::AudioProcessorListener {
  std::vector<int> perParameter;
  explicit Reports(int count) : perParameter(static_cast<size_t>(count), 0) {}
  void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override {
    ++perParameter[static_cast<size_t>(index)];
  }
  void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
  // Parameters reported at least once since the last clear.
  int reported() const {
    int count = 0;
    for (const int each : perParameter)
      count += each > 0 ? 1 : 0;
    return count;
  }
  void clear() { std::fill(perParameter.begin(), perParameter.end(), 0); }
};

TEST(HostAnnouncement, AnLv2HostIsToldEveryValueWhenAudioStartsAndAfterAStateOnly) {
  testing::ScopedConfigFolder config;
  for (const auto wrapper :
       {juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3,
        juce::AudioProcessor::wrapperType_Standalone}) {
    juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
    PianoProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    const int count = processor.getParameters().size();
    const bool lv2 = wrapper == juce::AudioProcessor::wrapperType_LV2;
    juce::MemoryBlock state;
    processor.getStateInformation(state);

    Reports reports(count);
    processor.addListener(&reports);
    processor.prepareToPlay(48000.0, 256);
    EXPECT_EQ(reports.reported(), lv2 ? count : 0) << "prepare, wrapper " << wrapper;
    reports.clear();
    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_EQ(reports.reported(), lv2 ? count : 0) << "state, wrapper " << wrapper;
    // A chunk that cannot be read changes nothing and reports nothing.
    reports.clear();
    processor.setStateInformation("garbage", 7);
    EXPECT_EQ(reports.reported(), 0) << "damaged state, wrapper " << wrapper;
    processor.removeListener(&reports);
  }
}

} // namespace
} // namespace norva::piano
