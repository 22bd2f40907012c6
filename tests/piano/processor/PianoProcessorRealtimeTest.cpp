// The processor's audio thread under load: notes, pedals, every parameter moving, transpose
// changes, a looping song with seeks and reloads, new responses and presets loaded from
// another thread between blocks, at every common rate and block size. No block may allocate
// or free memory or take a lock, and the output stays finite and free of subnormal numbers.
#include "tests/piano/processor/PianoProcessorTestSupport.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <mutex>
#include <thread>
#include <tuple>

namespace norva::piano {
namespace {

using testing::setParameter;

// Samples rendered between two rounds of changes.
constexpr int kSamplesPerStep = 2048;
// Rounds of changes per rate and block size.
constexpr int kSteps = 24;

// A short song with notes, sustain pedalling and a soft-pedal press, 0.4 s long.
juce::File writeSong(const juce::File& file) {
  juce::MidiMessageSequence track;
  constexpr double ticksPerSecond = 960.0; // 480 ticks a quarter at 120 bpm
  for (int i = 0; i < 8; ++i) {
    const double at = 0.05 * i * ticksPerSecond;
    track.addEvent(juce::MidiMessage::noteOn(1, 48 + 5 * i, static_cast<juce::uint8>(60 + 8 * i)),
                   at);
    track.addEvent(juce::MidiMessage::noteOff(1, 48 + 5 * i), at + 0.12 * ticksPerSecond);
  }
  track.addEvent(juce::MidiMessage::controllerEvent(1, 64, 100), 0.01 * ticksPerSecond);
  track.addEvent(juce::MidiMessage::controllerEvent(1, 67, 127), 0.1 * ticksPerSecond);
  track.addEvent(juce::MidiMessage::controllerEvent(1, 67, 0), 0.3 * ticksPerSecond);
  track.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 0.4 * ticksPerSecond);
  track.sort();
  juce::MidiFile midi;
  midi.setTicksPerQuarterNote(480);
  midi.addTrack(track);
  juce::FileOutputStream stream(file);
  EXPECT_TRUE(stream.openedOk());
  EXPECT_TRUE(midi.writeTo(stream));
  return file;
}

class PianoProcessorRealtimeTest : public ::testing::TestWithParam<double> {
protected:
  testing::ScopedConfigFolder config;
  norva::testing::ScratchFolder scratch;
};

// Host MIDI for step `step` in a block of `length` samples: notes, pedals and resets.
void hostEvents(juce::MidiBuffer& midi, int step, int length) {
  const int at = (step * 97) % length;
  const int note = 24 + (step * 11) % 80;
  midi.addEvent(juce::MidiMessage::noteOn(1 + step % 16, note,
                                          static_cast<juce::uint8>(20 + (step * 29) % 107)),
                at);
  midi.addEvent(juce::MidiMessage::noteOff(1, 24 + ((step + 5) * 11) % 80,
                                           static_cast<juce::uint8>(step % 3 == 0 ? 0 : 70)),
                length - 1 - at);
  midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, (step * 23) % 128), at);
  if (step % 4 == 1)
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 66, step % 8 < 4 ? 127 : 0), 0);
  if (step % 5 == 2)
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 67, step % 10 < 5 ? 127 : 0), at);
  if (step % 11 == 10)
    midi.addEvent(juce::MidiMessage::allNotesOff(1), length - 1);
  // Events outside the block are clamped into it.
  if (step % 7 == 3)
    midi.addEvent(juce::MidiMessage::noteOn(2, 60, static_cast<juce::uint8>(90)), -3);
  if (step % 7 == 4)
    midi.addEvent(juce::MidiMessage::noteOff(2, 60), length + 10);
  const juce::uint8 sysex[] = {0x7E, 0x7F, 0x09, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  if (step % 6 == 5)
    midi.addEvent(juce::MidiMessage::createSysExMessage(sysex, sizeof(sysex)), at);
  // The MIDI Tuning Standard: a single-note tuning change and a bulk tuning dump.
  const juce::uint8 single[] = {0x7F,
                                0x7F,
                                0x08,
                                0x02,
                                0x00,
                                0x01,
                                static_cast<juce::uint8>(note),
                                static_cast<juce::uint8>(note),
                                0x20,
                                0x00};
  if (step % 6 == 2)
    midi.addEvent(juce::MidiMessage::createSysExMessage(single, sizeof(single)), at);
  if (step % 9 == 4) {
    juce::uint8 dump[4 + 1 + 16 + 384 + 1] = {0x7E, 0x7F, 0x08, 0x01, 0x00};
    for (int n = 0; n < 128; ++n)
      dump[21 + 3 * n] = static_cast<juce::uint8>(std::min(n + step % 3, 127));
    midi.addEvent(juce::MidiMessage::createSysExMessage(dump, sizeof(dump)), 0);
  }
}

// Counts the samples that are NaN, infinite or subnormal.
int badSamples(const juce::AudioBuffer<float>& buffer, int length) {
  int bad = 0;
  for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    for (int i = 0; i < length; ++i) {
      const int kind = std::fpclassify(buffer.getSample(channel, i));
      bad += kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL ? 1 : 0;
    }
  return bad;
}

TEST_P(PianoProcessorRealtimeTest, BlocksNeverAllocateAndStayFinite) {
  const double rate = GetParam();
  PianoProcessor processor;
  const auto song = writeSong(scratch.child("loop.mid"));
  const auto& parameters = processor.getParameters();

  for (const int blockSize : {1, 32, 256, 512, 4096}) {
    SCOPED_TRACE("rate " + juce::String(rate) + ", block " + juce::String(blockSize));
    processor.setPlayConfigDetails(0, 2, rate, blockSize);
    processor.prepareToPlay(rate, blockSize);
    ASSERT_TRUE(processor.loadMidiSong(song));
    auto& player = processor.getMidiPlayer();
    player.setLooping(true);
    player.setMetronome(true);
    player.play();

    // A host keeps its buffers and reserves room for MIDI before audio starts.
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(4096);
    int violations = 0, locks = 0, bad = 0, sounding = 0;

    for (int step = 0; step < kSteps; ++step) {
      // Message thread, between blocks: move two parameters, so that over the steps every
      // parameter moves (transpose among them), to values spread over their ranges.
      for (int k = 0; k < 2; ++k) {
        auto* parameter = parameters[(2 * step + k) % parameters.size()];
        parameter->setValueNotifyingHost(static_cast<float>((step * 37 + k * 53) % 101) / 100.0f);
      }
      setParameter(processor, "transpose", static_cast<float>((step * 7) % 25 - 12));
      if (step % 3 == 0)
        processor.getKeyboardState().noteOn(1, 40 + step, 0.7f);
      if (step % 3 == 1)
        processor.getKeyboardState().noteOff(1, 40 + step - 1, 0.3f);
      if (step % 4 == 2)
        player.seek(0.37); // just before the song's end, so it loops soon
      if (step % 8 == 5)
        player.setSpeed(step % 16 < 8 ? 1.7f : 0.6f);
      if (step == 9) {
        ASSERT_TRUE(processor.loadMidiSong(song)); // a new song hand-over
      }
      if (step == 10)
        player.play();
      if (step % 6 == 3) {
        // A preset loaded by another thread, as a user interface or host would.
        std::thread loader([&processor, step] {
          auto& presets = processor.getPresetManager();
          EXPECT_TRUE(presets.load(step % static_cast<int>(presets.getPresets().size())));
        });
        loader.join();
      }
      if (step == 7 || step == 15)
        processor.timerCallback(); // new plate and room for the moved model and room size

      const int blocks = std::max(1, kSamplesPerStep / blockSize);
      for (int b = 0; b < blocks; ++b) {
        midi.clear();
        if (b == 0)
          hostEvents(midi, step, blockSize);
        const norva::testing::AllocationGuard guard;
        processor.processBlock(buffer, midi);
        violations += guard.violations();
        locks += guard.mutexLocks();
        bad += badSamples(buffer, blockSize);
      }
      sounding += processor.getEngine().countSoundingKeys() > 0 ? 1 : 0;
    }
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(bad, 0);
    EXPECT_GT(sounding, kSteps / 2);
    processor.releaseResources();
  }
}

TEST(RealtimeGuard, SeesEveryBlockingLockOfTheArmedThread) {
  juce::CriticalSection section;
  std::mutex mutex;
  juce::MidiKeyboardState keyboard;
  juce::MidiBuffer midi;
  midi.ensureSize(1024);
  const norva::testing::AllocationGuard guard;
  { const juce::ScopedLock lock(section); }
  { const std::lock_guard lock(mutex); }
  // The framework's keyboard state locks on every block: the audio thread never calls it.
  keyboard.processNextMidiBuffer(midi, 0, 64, true);
  EXPECT_EQ(guard.mutexLocks(), 3);
  EXPECT_GE(guard.violations(), 3);
}

INSTANTIATE_TEST_SUITE_P(Rates, PianoProcessorRealtimeTest,
                         ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                         [](const ::testing::TestParamInfo<double>& rate) {
                           return std::to_string(static_cast<int>(rate.param));
                         });

} // namespace
} // namespace norva::piano
