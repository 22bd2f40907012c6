// The tuning as the processor takes it: the parameters, MIDI Tuning Standard messages from the
// host, Scala scales kept in the state and presets, and states saved before the tuning existed.
#include "tests/piano/processor/PianoProcessorTestSupport.h"
#include "tests/piano/processor/ScriptedRender.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace norva::piano {
namespace {

using testing::setParameter;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

double cents(double ratio) {
  return 1200.0 * std::log2(ratio);
}

// An MTS real-time single-note tuning change of one note to `semitone` + `fraction` / 16384.
std::vector<std::uint8_t> singleNote(int note, int semitone, int fraction) {
  return {0xF0,
          0x7F,
          0x7F,
          0x08,
          0x02,
          0x00,
          0x01,
          static_cast<std::uint8_t>(note),
          static_cast<std::uint8_t>(semitone),
          static_cast<std::uint8_t>(fraction >> 7),
          static_cast<std::uint8_t>(fraction & 0x7F),
          0xF7};
}

// An MTS bulk tuning dump putting every note `shift` semitones (and a fraction) away.
std::vector<std::uint8_t> bulkDump(int shift, int fraction) {
  std::vector<std::uint8_t> m = {0xF0, 0x7E, 0x7F, 0x08, 0x01, 0x00};
  for (int i = 0; i < 16; ++i)
    m.push_back(' ');
  for (int note = 0; note < 128; ++note) {
    m.push_back(static_cast<std::uint8_t>(std::clamp(note + shift, 0, 127)));
    m.push_back(static_cast<std::uint8_t>(fraction >> 7));
    m.push_back(static_cast<std::uint8_t>(fraction & 0x7F));
  }
  m.push_back(0x00); // checksum
  m.push_back(0xF7);
  return m;
}

// Processes one block carrying `messages` from the host; true when it did not allocate.
bool processWith(PianoProcessor& processor,
                 const std::vector<std::vector<std::uint8_t>>& messages) {
  juce::AudioBuffer<float> buffer(2, kBlock);
  juce::MidiBuffer midi;
  midi.ensureSize(8192);
  for (const auto& m : messages)
    midi.addEvent(m.data(), static_cast<int>(m.size()), 0);
  const norva::testing::AllocationGuard guard;
  processor.processBlock(buffer, midi);
  return guard.violations() == 0;
}

std::size_t key(int note) {
  return keyIndexOf(note);
}

} // namespace

// Single-note changes and bulk dumps retune keys; what is not an MTS message of these kinds,
// or is damaged, changes nothing; "no change" entries keep a key as it is.
TEST(MidiTuningStandard, MessagesRetuneKeysAndDamagedOnesAreIgnored) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> message;
    int note;
    double expectedCents; // from equal temperament at 440 Hz; NaN: unchanged
  };
  const double unchanged = std::nan("");
  auto bank = singleNote(60, 61, 8192);
  bank.insert(bank.begin() + 5, 0x00); // F0 7F dev 08 07 bank program count ...
  bank[4] = 0x07;
  auto truncated = singleNote(60, 61, 0);
  truncated.erase(truncated.end() - 2);
  auto highByte = singleNote(60, 61, 0);
  highByte[8] = 0x90;
  auto shortDump = bulkDump(1, 0);
  shortDump.erase(shortDump.begin() + 30);
  auto keepSome = singleNote(64, 0x7F, 0x3FFF);
  const Case cases[] = {
      {"single note a quarter tone up", singleNote(60, 60, 8192), 60, 50.0},
      {"single note a semitone up", singleNote(69, 70, 0), 69, 100.0},
      {"single note with a bank", bank, 60, 150.0},
      {"bulk dump", bulkDump(-1, 4096), 40, -75.0},
      {"no change", keepSome, 64, unchanged},
      {"truncated", truncated, 60, unchanged},
      {"a status byte inside", highByte, 60, unchanged},
      {"a dump of the wrong length", shortDump, 40, unchanged},
      {"another universal message", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 60, unchanged},
  };
  const KeyValues equal = equalFrequencies();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyTuner tuner;
    tuner.handleSysEx(c.message);
    tuner.update(TuningChoice{}, ModelKind::smallGrand, 1.0);
    const double f = tuner.frequencies()[key(c.note)];
    if (std::isnan(c.expectedCents))
      EXPECT_EQ(tuner.frequencies(), equal);
    else
      EXPECT_NEAR(cents(f / equal[key(c.note)]), c.expectedCents, 1e-6);
  }
  // Retuned notes hold under a change of concert pitch, the others follow it; clearing the
  // MIDI tunings gives the keys back to the parameters.
  KeyTuner tuner;
  tuner.handleSysEx(singleNote(60, 60, 8192));
  TuningChoice baroque;
  baroque.concertPitch = 415.0;
  EXPECT_TRUE(tuner.update(baroque, ModelKind::upright, 1.0));
  EXPECT_NEAR(cents(tuner.frequencies()[key(60)] / equal[key(60)]), 50.0, 1e-6);
  EXPECT_NEAR(tuner.frequencies()[key(69)], 415.0, 1e-9);
  tuner.clearMidiTuning();
  EXPECT_TRUE(tuner.update(baroque, ModelKind::upright, 1.0));
  EXPECT_NEAR(cents(tuner.frequencies()[key(60)] / equal[key(60)]), cents(415.0 / 440.0), 1e-6);
  EXPECT_FALSE(tuner.update(baroque, ModelKind::upright, 1.0)) << "nothing changed since";
}

// Through the processor: the defaults leave the engine's tuning exactly equal temperament at
// 440 Hz; parameters and host MTS messages retune it in blocks that never allocate.
TEST(TuningProcessor, ParametersAndHostMessagesRetuneTheEngineWithoutAllocating) {
  testing::ScopedConfigFolder config;
  auto processor = testing::preparedProcessor(kRate, kBlock);
  const KeyValues equal = equalFrequencies();
  EXPECT_EQ(processor->getEngine().getTuning(), equal);
  ASSERT_TRUE(processWith(*processor, {}));
  EXPECT_EQ(processor->getEngine().getTuning(), equal);

  setParameter(*processor, paramId::concertPitch, 415.0f);
  setParameter(*processor, paramId::temperament, 1.0f); // Werckmeister III
  setParameter(*processor, paramId::stretch, 1.0f);     // aural
  EXPECT_TRUE(processWith(*processor, {}));
  const KeyValues& tuning = processor->getEngine().getTuning();
  EXPECT_NEAR(tuning[key(69)], 415.0, 1e-9);
  // C4 in Werckmeister III lies 11.73 cents above equal temperament measured from A.
  EXPECT_NEAR(cents(tuning[key(60)] / (415.0 * std::pow(2.0, -0.75))), 11.73, 0.01);
  EXPECT_GT(cents(tuning[key(108)] / (415.0 * std::pow(2.0, 39.0 / 12.0))), 5.0);

  EXPECT_TRUE(processWith(*processor, {singleNote(61, 61, 0), bulkDump(0, 0)}));
  EXPECT_NEAR(processor->getEngine().getTuning()[key(61)], equal[key(61)], 1e-9);
  EXPECT_NEAR(processor->getEngine().getTuning()[key(69)], 440.0, 1e-9);
}

// A scale goes into the state as its text and comes back with it on another processor; a bad
// file gives one line and changes nothing; a state or preset saved before the tuning existed
// plays in equal temperament at 440 Hz.
TEST(TuningProcessor, ScalesLiveInTheStateAndOldStatesPlayEqualTemperament) {
  testing::ScopedConfigFolder config;
  norva::testing::ScratchFolder scratch;
  const juce::File scale = scratch.child("quarter.scl");
  ASSERT_TRUE(scale.replaceWithText("quarter tones\n24\n" + [] {
    juce::String lines;
    for (int i = 1; i <= 24; ++i)
      lines << juce::String(50.0 * i, 1) << "\n";
    return lines;
  }()));
  const juce::File bad = scratch.child("bad.scl");
  ASSERT_TRUE(bad.replaceWithText("bad\n2\n100.0\nhundred\n"));

  auto processor = testing::preparedProcessor(kRate, kBlock);
  ASSERT_TRUE(processor->loadScale(scale, juce::File()));
  EXPECT_EQ(processor->getScaleName(), "quarter");
  processWith(*processor, {});
  // Note 60 is degree 0, note 69 degree 9 (450 cents above it) at the concert pitch.
  EXPECT_NEAR(cents(processor->getEngine().getTuning()[key(60)] / 440.0), -450.0, 1e-6);

  const auto failed = processor->loadScale(bad, juce::File());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            "Scale, line 4: not a pitch in cents (with a point) or a ratio");
  EXPECT_EQ(processor->getScaleName(), "quarter");

  juce::MemoryBlock chunk;
  processor->getStateInformation(chunk);
  scale.deleteFile(); // the state keeps the text, not the path
  auto other = testing::preparedProcessor(kRate, kBlock);
  other->setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
  EXPECT_EQ(other->getScaleName(), "quarter");
  processWith(*other, {});
  EXPECT_EQ(other->getEngine().getTuning(), processor->getEngine().getTuning());
  other->clearScale();
  processWith(*other, {});
  EXPECT_EQ(other->getEngine().getTuning(), equalFrequencies());

  // A state of before: no tuning parameters, no scale.
  auto xml = processor->getParameterState().copyState().createXml();
  for (const char* id :
       {paramId::concertPitch, paramId::temperament, paramId::temperamentKey, paramId::stretch})
    xml->removeChildElement(xml->getChildByAttribute("id", id), true);
  for (const char* property : {PianoProcessor::scaleNameProperty, PianoProcessor::scaleTextProperty,
                               PianoProcessor::mappingTextProperty})
    xml->removeAttribute(property);
  juce::MemoryBlock old;
  juce::AudioProcessor::copyXmlToBinary(*xml, old);
  setParameter(*other, paramId::concertPitch, 415.0f);
  setParameter(*other, paramId::temperament, 5.0f);
  other->setStateInformation(old.getData(), static_cast<int>(old.getSize()));
  processWith(*other, {});
  EXPECT_EQ(other->getEngine().getTuning(), equalFrequencies());

  // The same as a user preset.
  auto& presets = other->getPresetManager();
  const juce::File folder = presets.getUserDirectory();
  ASSERT_TRUE(folder.createDirectory());
  ASSERT_TRUE(folder.getChildFile("Old.norvapreset").replaceWithText(xml->toString()));
  presets.rescanUserPresets();
  setParameter(*other, paramId::concertPitch, 415.0f);
  setParameter(*other, paramId::temperament, 5.0f);
  int index = -1;
  for (std::size_t i = 0; i < presets.getPresets().size(); ++i)
    if (presets.getPresets()[i].name == "Old")
      index = static_cast<int>(i);
  ASSERT_GE(index, 0);
  ASSERT_TRUE(presets.load(index));
  processWith(*other, {});
  EXPECT_EQ(other->getEngine().getTuning(), equalFrequencies());
}

} // namespace norva::piano
