// The processor's MIDI handling: notes with transposition through the sounding-note table,
// pedals and resets, checked against an engine driven directly with the expected calls.
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace norva::piano {
namespace {

using testing::enginesAgree;
using testing::setParameter;

// A MIDI velocity as the framework turns it into a float.
float velocity(int midiValue) {
  // 100 gives about 0.787 and 64 about 0.504; the expected engine calls below use this same
  // expression, so equal velocities stay equal floats.
  return static_cast<float>(midiValue) * (1.0f / 127.0f);
}

// Two processors with prepared engines: `played` receives MIDI through handleMidi, `expected`
// gets the engine calls that the MIDI should turn into.
class PianoProcessorMidiTest : public ::testing::Test {
protected:
  testing::ScopedConfigFolder config;
  PianoProcessor played, expected;

  // Both engines are prepared at 48 kHz and given the same parameters, so they start identical and
  // only the calls made afterwards can make them differ.
  void SetUp() override {
    for (auto* processor : {&played, &expected}) {
      processor->getEngine().prepare(48000.0);
      processor->applyParameters();
    }
  }

  // The expected side, which the tests drive by hand with the engine calls the MIDI should
  // produce.
  PianoEngine& engine() { return expected.getEngine(); }
  bool agree() { return enginesAgree(played.getEngine(), expected.getEngine()); }
  // handleMidi takes one message at a time, with no sample position.
  void play(const juce::MidiMessage& message) { played.handleMidi(message); }
  // Both processors change together, so the expected side sees the same transposition as the
  // played side.
  void transpose(float semitones) {
    setParameter(played, "transpose", semitones);
    setParameter(expected, "transpose", semitones);
  }
};

TEST_F(PianoProcessorMidiTest, TheComparisonSeesADifferentReleaseVelocity) {
  // Guards the other tests: two engines that were told different things do not agree.
  played.getEngine().noteOn(60, 0.8f);
  engine().noteOn(60, 0.8f);
  ASSERT_TRUE(agree());
  // The release velocities 0.5 and 1.0 are the only difference between the two engines.
  played.getEngine().noteOff(60, 0.5f);
  engine().noteOff(60, 1.0f);
  EXPECT_FALSE(enginesAgree(played.getEngine(), engine(), 200));
}

TEST_F(PianoProcessorMidiTest, ANoteOffReleasesTheNoteItsKeyStartedEvenAfterTransposeChanged) {
  transpose(2.0f);
  play(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
  engine().noteOn(62, velocity(100));
  // Key 60 at +2 sounds 62, and the sounding-note table records 62 under key 60.
  EXPECT_EQ(played.soundingNoteOf(60), 62);
  ASSERT_TRUE(agree());

  transpose(0.0f);
  play(juce::MidiMessage::noteOff(1, 60, static_cast<juce::uint8>(90)));
  // After the transposition is back at 0 the note off still releases the recorded 62, not 60 plus
  // the current transposition, and the entry is then cleared to -1.
  engine().noteOff(62, velocity(90));
  EXPECT_EQ(played.soundingNoteOf(60), -1);
  EXPECT_TRUE(agree());
}

TEST_F(PianoProcessorMidiTest, ARepeatedKeyWithANewTranspositionReleasesTheOldNoteFirst) {
  transpose(2.0f);
  play(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(80)));
  engine().noteOn(62, velocity(80));
  // The same key again at the same transposition: struck again, no note off.
  play(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(70)));
  engine().noteOn(62, velocity(70));
  ASSERT_TRUE(agree());

  transpose(-3.0f);
  play(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(90)));
  // At -3 key 60 would sound 57, so the old 62 is released first at the default 0.5 release
  // velocity and then 57 is struck.
  engine().noteOff(62, 0.5f);
  engine().noteOn(57, velocity(90));
  EXPECT_EQ(played.soundingNoteOf(60), 57);
  EXPECT_TRUE(agree());
}

TEST_F(PianoProcessorMidiTest, NoteOffsWithoutReleaseVelocityUseHalfVelocity) {
  // A note off with velocity 0 and a note on with velocity 0 both release at 0.5; the MIDI
  // channel plays no part.
  play(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
  play(juce::MidiMessage::noteOn(3, 64, static_cast<juce::uint8>(100)));
  engine().noteOn(60, velocity(100));
  engine().noteOn(64, velocity(100));
  ASSERT_TRUE(agree());
  // A note off with release velocity 0 on channel 7, and below a note on with velocity 0 on
  // channel 16, which counts as a note off.
  play(juce::MidiMessage::noteOff(7, 60, static_cast<juce::uint8>(0)));
  play(juce::MidiMessage::noteOn(16, 64, static_cast<juce::uint8>(0)));
  engine().noteOff(60, 0.5f);
  engine().noteOff(64, 0.5f);
  EXPECT_TRUE(agree());
  EXPECT_EQ(played.soundingNoteOf(60), -1);
  EXPECT_EQ(played.soundingNoteOf(64), -1);
}

TEST_F(PianoProcessorMidiTest, ANoteOffForAKeyThatIsUpReachesNothing) {
  play(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
  engine().noteOn(60, velocity(100));
  // Key 62 was never pressed, so no engine call is expected and both sides hold only note 60.
  play(juce::MidiMessage::noteOff(1, 62, static_cast<juce::uint8>(64)));
  EXPECT_TRUE(agree());
}

TEST_F(PianoProcessorMidiTest, PedalsAndResets) {
  struct Case {
    const char* name;
    juce::MidiMessage message;
    std::function<void(PianoEngine&)> call;
  };
  // Sustain passes the controller value on as a continuous position of value/127, while sostenuto
  // and the soft pedal switch at 64, with 63 off and 64 on; all three resets become allNotesOff.
  const std::vector<Case> cases = {
      {"sustain at 64 is a continuous position", juce::MidiMessage::controllerEvent(1, 64, 64),
       [](PianoEngine& e) { e.setSustainPedal(velocity(64)); }},
      {"sustain at 127", juce::MidiMessage::controllerEvent(2, 64, 127),
       [](PianoEngine& e) { e.setSustainPedal(1.0f); }},
      {"sostenuto at 63 is off", juce::MidiMessage::controllerEvent(1, 66, 63),
       [](PianoEngine& e) { e.setSostenutoPedal(false); }},
      {"sostenuto at 64 is on", juce::MidiMessage::controllerEvent(1, 66, 64),
       [](PianoEngine& e) { e.setSostenutoPedal(true); }},
      {"soft pedal at 64 is on", juce::MidiMessage::controllerEvent(1, 67, 64),
       [](PianoEngine& e) { e.setUnaCorda(true); }},
      {"soft pedal at 63 is off", juce::MidiMessage::controllerEvent(1, 67, 63),
       [](PianoEngine& e) { e.setUnaCorda(false); }},
      {"all notes off", juce::MidiMessage::allNotesOff(1), [](PianoEngine& e) { e.allNotesOff(); }},
      {"all sound off", juce::MidiMessage::allSoundOff(1), [](PianoEngine& e) { e.allNotesOff(); }},
      {"reset all controllers", juce::MidiMessage::controllerEvent(1, 121, 0),
       [](PianoEngine& e) { e.allNotesOff(); }},
      {"other controllers are ignored", juce::MidiMessage::controllerEvent(1, 7, 100),
       [](PianoEngine&) {}},
      {"pitch bend is ignored", juce::MidiMessage::pitchWheel(1, 0), [](PianoEngine&) {}},
      {"aftertouch is ignored", juce::MidiMessage::aftertouchChange(1, 60, 90),
       [](PianoEngine&) {}},
      {"program changes are ignored", juce::MidiMessage::programChange(1, 5), [](PianoEngine&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys held before, so that pedals and resets have something to act on.
    play(juce::MidiMessage::noteOn(1, 48, static_cast<juce::uint8>(100)));
    play(juce::MidiMessage::noteOn(1, 55, static_cast<juce::uint8>(100)));
    engine().noteOn(48, velocity(100));
    engine().noteOn(55, velocity(100));
    play(c.message);
    c.call(engine());
    EXPECT_TRUE(agree());
  }
}

TEST_F(PianoProcessorMidiTest, ResetsForgetEverySoundingNote) {
  // Each reset comes on a different channel, which makes no difference to clearing the table.
  for (const auto& reset : {juce::MidiMessage::allNotesOff(1), juce::MidiMessage::allSoundOff(2),
                            juce::MidiMessage::controllerEvent(3, 121, 0)}) {
    play(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)));
    play(juce::MidiMessage::noteOn(1, 72, static_cast<juce::uint8>(100)));
    play(reset);
    EXPECT_EQ(played.soundingNoteOf(60), -1);
    EXPECT_EQ(played.soundingNoteOf(72), -1);
  }
}

TEST_F(PianoProcessorMidiTest, NotesBeyondTheKeyboardArePassedOnAndIgnoredByTheEngine) {
  transpose(12.0f);
  play(juce::MidiMessage::noteOn(1, 100, static_cast<juce::uint8>(100)));
  // 100 + 12 = 112 is still recorded in the table although the engine ignores it, so the note off
  // can clear it.
  EXPECT_EQ(played.soundingNoteOf(100), 112);
  play(juce::MidiMessage::noteOff(1, 100, static_cast<juce::uint8>(64)));
  EXPECT_EQ(played.soundingNoteOf(100), -1);
  // Nothing sounds: the engine ignores notes above 108.
  EXPECT_EQ(played.getEngine().countSoundingKeys(), 0);
  EXPECT_TRUE(agree());
}

} // namespace
} // namespace norva::piano
