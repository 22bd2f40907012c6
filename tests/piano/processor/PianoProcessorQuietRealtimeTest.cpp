// The audio thread passing silence: pieces passed over without synthesis, the output stage
// taking a silent block, a pedal moving quietly, the volume gliding through silence, a new
// room response handed over while nothing sounds, and the first note after it. At every
// common rate and block size no block allocates or frees memory, and the output stays finite
// and free of subnormal numbers.
#include "tests/piano/processor/PianoProcessorTestSupport.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace norva::piano {
namespace {

using testing::setParameter;

class PianoProcessorQuietRealtimeTest : public ::testing::TestWithParam<double> {
protected:
  testing::ScopedConfigFolder config;
};

int badSamples(const juce::AudioBuffer<float>& buffer) {
  int bad = 0;
  for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    for (int i = 0; i < buffer.getNumSamples(); ++i) {
      const int kind = std::fpclassify(buffer.getSample(channel, i));
      bad += kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL ? 1 : 0;
    }
  return bad;
}

TEST_P(PianoProcessorQuietRealtimeTest, PassingSilenceNeverAllocates) {
  const double rate = GetParam();
  PianoProcessor processor;
  int round = 0;
  for (const int blockSize : {1, 32, 256, 512, 4096}) {
    ++round;
    SCOPED_TRACE("rate " + std::to_string(rate) + ", block " + std::to_string(blockSize));
    processor.setPlayConfigDetails(0, 2, rate, blockSize);
    processor.prepareToPlay(rate, blockSize); // nothing rings after a prepare
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    const auto passedBefore = processor.quietSamplesPassed();
    int violations = 0, bad = 0;
    const int blocks = std::max(1, static_cast<int>(0.6 * rate) / blockSize);
    for (int b = 0; b < blocks; ++b) {
      midi.clear();
      if (b == blocks / 6) // the pedal to 0.39: its dampers travel without a sound
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 50), 0);
      if (b == blocks / 4)
        setParameter(processor, "volume", b % 2 == 0 ? -9.0f : 3.0f);
      if (b == blocks * 2 / 3) {
        setParameter(processor, "roomSize", round % 2 == 0 ? 0.6f : 0.7f);
        processor.timerCallback(); // a new room response handed over in silence
      }
      if (b == blocks - std::max(1, blocks / 10))
        midi.addEvent(juce::MidiMessage::noteOn(1, 67, static_cast<juce::uint8>(90)), 0);
      const norva::testing::AllocationGuard guard;
      processor.processBlock(buffer, midi);
      violations += guard.violations();
      bad += badSamples(buffer);
    }
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(bad, 0);
    EXPECT_GT(processor.quietSamplesPassed() - passedBefore,
              static_cast<std::int64_t>(0.25 * rate));
    EXPECT_EQ(processor.getEngine().countSoundingKeys(), 1);
    midi.clear();
    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
    processor.processBlock(buffer, midi);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, PianoProcessorQuietRealtimeTest,
                         ::testing::Values(44100.0, 48000.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& rate) {
                           return std::to_string(static_cast<int>(rate.param));
                         });

} // namespace
} // namespace norva::piano
