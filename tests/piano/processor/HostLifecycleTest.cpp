// What hosts do to a processor over a session, in one run while notes ring: prepareToPlay at
// rates from 22.05 to 192 kHz and block sizes from 1 to 8192, again in the middle of the music;
// releaseResources and playing on; blocks larger than announced; reset while notes ring;
// bypass and back. No block allocates or locks, the output stays finite and free of
// subnormals, and a note struck at the start of the first block after each change sounds in
// that block.
#include "tests/piano/processor/PianoProcessorTestSupport.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norva::piano {
namespace {

// What the host does before a stage is played.
enum class Call {
  prepare,            // prepareToPlay (the music goes on)
  releaseThenPlay,    // releaseResources, then blocks at once
  releaseThenPrepare, // releaseResources, then prepareToPlay
  nothing,            // only the blocks change
  reset,              // reset while notes ring
  bypass,             // bypassed blocks
};

struct Stage {
  const char* what;
  Call call;
  double rate;   // for prepareToPlay
  int announced; // the block size prepareToPlay announces
  int played;    // the block size the host then sends
};

// Samples played in each stage.
constexpr int kStageSamples = 12000;
// A struck note has reached an audible level after this many samples at any rate (a note
// begins with the hammer's first contact; well under a millisecond).
constexpr int kOnsetSamples = 64;
// "Sounds": above -80 dBFS.
constexpr float kAudible = 1.0e-4f;

const Stage kStages[] = {
    {"prepared at 44.1 kHz for 512", Call::prepare, 44100.0, 512, 512},
    {"prepared again mid-song at 22.05 kHz for 1", Call::prepare, 22050.0, 1, 1},
    {"prepared again at 192 kHz for 8192", Call::prepare, 192000.0, 8192, 8192},
    {"released, then played on", Call::releaseThenPlay, 0.0, 0, 8192},
    {"released, prepared at 96 kHz for 64", Call::releaseThenPrepare, 96000.0, 64, 64},
    {"blocks of 3000 where 64 were announced", Call::nothing, 0.0, 0, 3000},
    {"prepared at 88.2 kHz for 4096, blocks of 7", Call::prepare, 88200.0, 4096, 7},
    {"blocks of 8192 where 4096 were announced", Call::nothing, 0.0, 0, 8192},
    {"prepared at 48 kHz for 300", Call::prepare, 48000.0, 300, 300},
    {"reset while notes ring", Call::reset, 0.0, 0, 300},
    {"bypassed", Call::bypass, 0.0, 0, 300},
    {"back from bypass", Call::nothing, 0.0, 0, 300},
    {"prepared at 22.05 kHz for 8192, blocks of 5000", Call::prepare, 22050.0, 8192, 5000},
};

int unusableSamples(const juce::AudioBuffer<float>& buffer, int length) {
  int count = 0;
  for (int channel = 0; channel < 2; ++channel)
    for (int i = 0; i < length; ++i) {
      const int kind = std::fpclassify(buffer.getSample(channel, i));
      count += kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL ? 1 : 0;
    }
  return count;
}

TEST(HostLifecycle, EveryCallOfASessionKeepsTheSoundSafeAndBackWithinOneBlock) {
  testing::ScopedConfigFolder config;
  PianoProcessor processor;
  juce::MidiBuffer midi;
  midi.ensureSize(4096);
  int key = 40;
  for (const Stage& stage : kStages) {
    SCOPED_TRACE(stage.what);
    switch (stage.call) {
    case Call::prepare:
      processor.setPlayConfigDetails(0, 2, stage.rate, stage.announced);
      processor.prepareToPlay(stage.rate, stage.announced);
      break;
    case Call::releaseThenPrepare:
      processor.releaseResources();
      processor.setPlayConfigDetails(0, 2, stage.rate, stage.announced);
      processor.prepareToPlay(stage.rate, stage.announced);
      break;
    case Call::releaseThenPlay:
      processor.releaseResources();
      break;
    case Call::reset: {
      const norva::testing::AllocationGuard guard;
      processor.reset();
      EXPECT_EQ(guard.violations(), 0);
      EXPECT_EQ(processor.getEngine().countSoundingKeys(), 0);
      break;
    }
    case Call::nothing:
    case Call::bypass:
      break;
    }

    // A chord with the pedal down at the start of the stage; a new key now and then.
    juce::AudioBuffer<float> buffer(2, stage.played);
    int violations = 0, unusable = 0, done = 0;
    float onsetPeak = 0.0f, peak = 0.0f;
    for (int block = 0; done < kStageSamples; ++block) {
      midi.clear();
      if (block == 0) {
        for (int offset : {0, 4, 7})
          midi.addEvent(juce::MidiMessage::noteOn(1, key + offset, static_cast<juce::uint8>(100)),
                        0);
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
        key = key >= 90 ? 30 : key + 5;
      } else if (block % 50 == 0) {
        midi.addEvent(juce::MidiMessage::noteOn(1, key + 12, static_cast<juce::uint8>(70)), 0);
      }
      buffer.clear();
      {
        const norva::testing::AllocationGuard guard;
        if (stage.call == Call::bypass)
          processor.processBlockBypassed(buffer, midi);
        else
          processor.processBlock(buffer, midi);
        violations += guard.violations();
      }
      unusable += unusableSamples(buffer, stage.played);
      peak = std::max(peak, buffer.getMagnitude(0, stage.played));
      if (done < std::max(stage.played, kOnsetSamples))
        onsetPeak = std::max(onsetPeak, buffer.getMagnitude(0, stage.played));
      done += stage.played;
    }
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(unusable, 0);
    if (stage.call == Call::bypass) {
      EXPECT_EQ(peak, 0.0f) << "a bypassed instrument is silent";
    } else {
      EXPECT_GT(onsetPeak, kAudible) << "the chord sounds in the stage's first block";
      EXPECT_LT(peak, 4.0f);
    }
  }
}

// A reset while a chord rings under the pedal silences it in the next block, and the
// instrument plays the next note as it would have without the reset.
TEST(HostLifecycle, ResetSilencesWhatRingsAndPlaysTheNextNoteAsBefore) {
  testing::ScopedConfigFolder config;
  constexpr int kBlock = 256;
  PianoProcessor processor;
  processor.setPlayConfigDetails(0, 2, 48000.0, kBlock);
  processor.prepareToPlay(48000.0, kBlock);
  juce::AudioBuffer<float> buffer(2, kBlock);
  juce::MidiBuffer midi;
  for (int note : {36, 48, 60, 64, 67})
    midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(120)), 0);
  midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
  for (int block = 0; block < 40; ++block) {
    processor.processBlock(buffer, midi);
    midi.clear();
  }
  ASSERT_GT(buffer.getMagnitude(0, kBlock), 1.0e-3f);

  processor.reset();
  processor.processBlock(buffer, midi);
  EXPECT_LT(buffer.getMagnitude(0, kBlock), 1.0e-6f) << "nothing rings after a reset";
  EXPECT_EQ(processor.getEngine().countSoundingKeys(), 0);

  midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
  processor.processBlock(buffer, midi);
  EXPECT_GT(buffer.getMagnitude(0, kBlock), kAudible);
  // The key that was down before the reset lets go cleanly (no note to release).
  midi.clear();
  midi.addEvent(juce::MidiMessage::noteOff(1, 36), 0);
  processor.processBlock(buffer, midi);
  EXPECT_EQ(unusableSamples(buffer, kBlock), 0);
}

} // namespace
} // namespace norva::piano
