// The on-screen keyboard's queue: notes played on one thread arrive in order on another,
// without locks or allocation on the consuming side; a full ring drops, never overwrites.
#include "piano/processor/KeyboardQueue.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace norva::piano {
namespace {

// Drains the queue into a fresh MIDI buffer at sample position 5 and returns the messages in
// buffer order; the drain runs under an allocation guard, and every event must carry the position
// that was passed in.
std::vector<juce::MidiMessage> drained(KeyboardQueue& queue) {
  juce::MidiBuffer midi;
  // Reserved up front so that adding the drained events cannot grow the buffer inside the guard,
  // where the growth would count as an allocation by the drain.
  midi.ensureSize(64 * 1024);
  {
    const norva::testing::AllocationGuard guard;
    queue.drainInto(midi, 5);
    EXPECT_EQ(guard.violations(), 0);
  }
  std::vector<juce::MidiMessage> messages;
  for (const auto metadata : midi) {
    EXPECT_EQ(metadata.samplePosition, 5);
    messages.push_back(metadata.getMessage());
  }
  return messages;
}

TEST(KeyboardQueue, CarriesTheKeyboardStatesNotesInOrder) {
  juce::MidiKeyboardState state;
  KeyboardQueue queue(state);
  state.noteOn(1, 60, 0.8f);
  state.noteOn(2, 64, 0.5f);
  state.noteOff(1, 60, 0.9f);
  state.noteOff(1, 61, 0.9f); // a key that is up sends nothing
  const auto messages = drained(queue);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_TRUE(messages[0].isNoteOn());
  EXPECT_EQ(messages[0].getNoteNumber(), 60);
  // The velocity byte must match the framework's own float-to-byte conversion of 0.8.
  EXPECT_EQ(messages[0].getVelocity(), juce::MidiMessage::floatValueToMidiByte(0.8f));
  EXPECT_EQ(messages[1].getChannel(), 2);
  EXPECT_EQ(messages[1].getNoteNumber(), 64);
  EXPECT_TRUE(messages[2].isNoteOff());
  EXPECT_EQ(messages[2].getVelocity(), 0); // no release velocity, as the framework sends
  EXPECT_TRUE(drained(queue).empty());
}

TEST(KeyboardQueue, AFullRingDropsTheNewestAndDiscardForgetsEverything) {
  juce::MidiKeyboardState state;
  KeyboardQueue queue(state);
  // Exactly capacity pushes succeed and the next one returns false; the drained list then ends
  // with the last accepted note, (capacity - 1) % 128, so the refused note-off replaced nothing.
  for (std::uint32_t i = 0; i < KeyboardQueue::capacity; ++i)
    ASSERT_TRUE(queue.push(juce::MidiMessage::noteOn(1, static_cast<int>(i % 128), 0.5f)));
  EXPECT_FALSE(queue.push(juce::MidiMessage::noteOff(1, 1)));
  const auto messages = drained(queue);
  ASSERT_EQ(messages.size(), KeyboardQueue::capacity);
  EXPECT_EQ(messages.back().getNoteNumber(), static_cast<int>((KeyboardQueue::capacity - 1) % 128));

  EXPECT_TRUE(queue.push(juce::MidiMessage::noteOn(1, 1, 0.5f)));
  queue.discard();
  EXPECT_TRUE(drained(queue).empty());
  const juce::uint8 sysex[] = {1, 2, 3};
  // A sysex message is refused even though the ring is empty after the discard.
  EXPECT_FALSE(queue.push(juce::MidiMessage::createSysExMessage(sysex, 3)));
}

TEST(KeyboardQueue, ANoteStreamFromAnotherThreadArrivesWhole) {
  juce::MidiKeyboardState state;
  KeyboardQueue queue(state);
  constexpr int notes = 20000;
  // The producer waits while the ring is full, so that every message is counted.
  std::thread player([&queue] {
    for (int i = 0; i < notes; ++i)
      for (const auto& message :
           {juce::MidiMessage::noteOn(1, i % 128, 0.5f), juce::MidiMessage::noteOff(1, i % 128)})
        while (!queue.push(message))
          std::this_thread::yield();
  });
  int received = 0, expectedNote = 0;
  bool inOrder = true;
  juce::MidiBuffer midi;
  midi.ensureSize(64 * 1024);
  while (received < 2 * notes) {
    midi.clear();
    queue.drainInto(midi, 0);
    for (const auto metadata : midi) {
      const auto message = metadata.getMessage();
      // Message k must be note (k / 2) % 128, and a note-on when k is even: k = 257 is the
      // note-off of note 0, since 257 / 2 = 128 and 128 % 128 = 0.
      inOrder = inOrder && message.getNoteNumber() == (expectedNote / 2) % 128 &&
                message.isNoteOn() == (expectedNote % 2 == 0);
      ++expectedNote;
      ++received;
    }
    // The consumer yields only after an empty drain, so the producer gets time to refill the ring.
    if (midi.isEmpty())
      std::this_thread::yield();
  }
  // Joined before the checks so that the producer has finished pushing.
  player.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received, 2 * notes);
}

} // namespace
} // namespace norva::piano
