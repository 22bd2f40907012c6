// Damaged MIDI events (a data byte of 128 or more) at every entry: the song loader, the
// player's scheduling, the processor's MIDI handling and host blocks. Each drops the damaged
// event and plays the rest, never indexing a per-note table with the damaged byte.
#include "piano/midi/MidiBytes.h"
#include "piano/midi/MidiPlayer.h"
#include "tests/piano/midi/MidiTestFiles.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace norva::piano {
namespace {

namespace midi = norva::testing::midi;

// One damaged channel message as a file or a host would carry it.
struct Damaged {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

const std::vector<Damaged>& damagedEvents() {
  static const std::vector<Damaged> table = {
      {"note on, note 255 on channel 16", {0x9f, 0xff, 0x40}},
      {"note on, velocity 192", {0x90, 0x3c, 0xc0}},
      {"note off, note 200", {0x8f, 0xc8, 0x00}},
      {"note off, release velocity 255", {0x80, 0x3c, 0xff}},
      {"controller 255", {0xb0, 0xff, 0x7f}},
      {"sustain pedal at 255", {0xb0, 0x40, 0xff}},
      {"all notes off at 128", {0xb0, 0x7b, 0x80}},
      {"pitch bend, high byte 255", {0xe0, 0x00, 0xff}},
      {"program change 255", {0xc0, 0xff}},
      {"channel pressure 130", {0xd0, 0x82}},
  };
  return table;
}

juce::MidiMessage messageOf(const Damaged& event) {
  return juce::MidiMessage(event.bytes.data(), static_cast<int>(event.bytes.size()));
}

// The note every case plays after the damaged event: key 60 on channel 1 for a quarter.
constexpr std::uint8_t goodNote = 60;

TEST(DamagedMidi, TheCheckTellsIntactFromDamagedChannelMessages) {
  for (const auto& event : damagedEvents()) {
    EXPECT_FALSE(hasIntactChannelData(event.bytes.data(), static_cast<int>(event.bytes.size())))
        << event.name;
  }
  const std::vector<std::vector<std::uint8_t>> intact = {
      {0x90, 0x7f, 0x7f}, {0x8f, 0x00, 0x00}, {0xc0, 0x7f}, {0xc0, 0x05, 0xff}, {0xf8},
      {0xff, 0x2f, 0x00}, {0xf0, 0xff, 0xf7}, {0x3c, 0x40}};
  for (const auto& bytes : intact)
    EXPECT_TRUE(hasIntactChannelData(bytes.data(), static_cast<int>(bytes.size())));
  // Shorter than its kind: a note on without velocity.
  const std::uint8_t cut[] = {0x90, 0x3c};
  EXPECT_FALSE(hasIntactChannelData(cut, 2));
}

// Every kept event of a loaded song is intact and the good note after the damage is there.
void expectCleanSongWithTheGoodNote(const foundation::core::Result<MidiSongPtr>& loaded,
                                    int channel) {
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  int goodOns = 0;
  for (const auto& event : loaded.value()->events) {
    EXPECT_TRUE(hasIntactChannelData(event.message));
    if (event.message.isNoteOn() && event.message.getNoteNumber() == goodNote &&
        event.message.getChannel() == channel)
      ++goodOns;
  }
  EXPECT_EQ(goodOns, 1);
}

TEST(DamagedMidi, TheLoaderDropsDamagedEventsAndKeepsTheRest) {
  for (const auto& event : damagedEvents()) {
    SCOPED_TRACE(event.name);
    midi::TrackBytes track;
    track.event(0, event.bytes)
        .event(0, {0x90, goodNote, 80})
        .event(480, {0x80, goodNote, 0})
        .end();
    expectCleanSongWithTheGoodNote(midi::load(midi::file(480, {track})), 1);
  }
}

TEST(DamagedMidi, RunningStatusAfterADamagedNotePlays) {
  // 9F FF 40 is dropped; the running-status pair after it is note 60 on channel 16.
  midi::TrackBytes track;
  track.event(0, {0x9f, 0xff, 0x40}).event(0, {goodNote, 80}).event(480, {0x8f, goodNote, 0}).end();
  expectCleanSongWithTheGoodNote(midi::load(midi::file(480, {track})), 16);
}

TEST(DamagedMidi, ASongOfOnlyDamagedNotesHoldsNoNotes) {
  midi::TrackBytes track;
  track.event(0, {0x90, 0xff, 0x40}).event(480, {0x90, 0x3c, 0x80}).end();
  const auto loaded = midi::load(midi::file(480, {track}));
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error().code, foundation::core::errorCode::kInvalid);
}

TEST(DamagedMidi, ThePlayerNeverSendsOrHoldsADamagedEvent) {
  // A song made without the loader (the player's own entry) holding every damaged event
  // between a good note's on and off.
  auto song = std::make_shared<MidiSong>();
  song->events.push_back({0.0, juce::MidiMessage::noteOn(1, goodNote, juce::uint8{80})});
  for (const auto& event : damagedEvents())
    song->events.push_back({0.01, messageOf(event)});
  song->events.push_back({0.5, juce::MidiMessage::noteOff(1, goodNote, juce::uint8{0})});
  song->beats = {{0.0, true}};
  song->lengthSeconds = 0.5;

  MidiPlayer player;
  player.prepare(1000.0);
  player.setSong(song);
  player.play();
  juce::MidiBuffer block;
  player.process(block, 100);
  int sent = 0;
  for (const auto metadata : block) {
    EXPECT_TRUE(hasIntactChannelData(metadata.data, metadata.numBytes));
    ++sent;
  }
  EXPECT_EQ(sent, 1); // the good note on

  // Pausing releases what the song holds: the good note, and no pedal it never used.
  player.pause();
  juce::MidiBuffer released;
  player.process(released, 100);
  std::vector<juce::MidiMessage> messages;
  for (const auto metadata : released)
    messages.push_back(metadata.getMessage());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].isNoteOff());
  EXPECT_EQ(messages[0].getNoteNumber(), goodNote);
  EXPECT_EQ(messages[0].getChannel(), 1);
}

class DamagedMidiProcessorTest : public ::testing::Test {
protected:
  testing::ScopedConfigFolder config;
};

TEST_F(DamagedMidiProcessorTest, HandleMidiIgnoresDamagedEventsAndPlaysTheRest) {
  // `played` gets every damaged event before a good note; `expected` only the good note.
  PianoProcessor played, expected;
  for (auto* processor : {&played, &expected}) {
    processor->getEngine().prepare(48000.0);
    processor->applyParameters();
  }
  for (const auto& event : damagedEvents()) {
    SCOPED_TRACE(event.name);
    played.handleMidi(messageOf(event));
    for (int key = 0; key < 128; ++key)
      ASSERT_EQ(played.soundingNoteOf(key), expected.soundingNoteOf(key)) << key;
    const auto on = juce::MidiMessage::noteOn(1, goodNote, juce::uint8{90});
    const auto off = juce::MidiMessage::noteOff(1, goodNote, juce::uint8{40});
    for (const auto& message : {on, off}) {
      played.handleMidi(message);
      expected.handleMidi(message);
    }
    ASSERT_TRUE(testing::enginesAgree(played.getEngine(), expected.getEngine(), 4));
  }
}

TEST_F(DamagedMidiProcessorTest, HostBlocksWithDamagedEventsSoundAsWithoutThem) {
  constexpr double rate = 48000.0;
  constexpr int blockSize = 512;
  PianoProcessor played, expected;
  for (auto* processor : {&played, &expected}) {
    processor->setPlayConfigDetails(0, 2, rate, blockSize);
    processor->prepareToPlay(rate, blockSize);
  }
  const auto good = juce::MidiMessage::noteOn(1, goodNote, juce::uint8{100});
  for (int block = 0; block < 4; ++block) {
    juce::MidiBuffer damaged, clean;
    if (block == 0) {
      int position = 0;
      for (const auto& event : damagedEvents())
        damaged.addEvent(messageOf(event), position += 7);
      damaged.addEvent(good, 100);
      clean.addEvent(good, 100);
    }
    juce::AudioBuffer<float> a(2, blockSize), b(2, blockSize);
    a.clear();
    b.clear();
    played.processBlock(a, damaged);
    expected.processBlock(b, clean);
    for (int channel = 0; channel < 2; ++channel)
      ASSERT_EQ(std::memcmp(a.getReadPointer(channel), b.getReadPointer(channel),
                            sizeof(float) * blockSize),
                0)
          << "block " << block << ", channel " << channel;
  }
  EXPECT_EQ(played.soundingNoteOf(goodNote), goodNote);
}

} // namespace
} // namespace norva::piano
