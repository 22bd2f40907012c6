/*
 * Keeps a ring of raw MIDI bytes with one producer and one consumer. The keyboard state's note
 * callbacks push copies of their messages into `entries`, and the audio thread drains them into
 * its block. Two free-running counters order the hand-over: the producer fills an entry before it
 * publishes `written` with release. The consumer acquires `written`, reads the entries, then
 * releases `read` so those slots can be reused.
 */
#include "piano/processor/KeyboardQueue.h"

#include <algorithm>

namespace norva::piano {

KeyboardQueue::KeyboardQueue(juce::MidiKeyboardState& keyboardState) : state(keyboardState) {
  state.addListener(this);
}

KeyboardQueue::~KeyboardQueue() {
  state.removeListener(this);
}

bool KeyboardQueue::push(const juce::MidiMessage& message) noexcept {
  const int size = message.getRawDataSize();
  if (size < 1 || size > static_cast<int>(Entry{}.bytes.size()))
    return false;
  const auto at = written.load(std::memory_order_relaxed);
  // Unsigned subtraction keeps the fill right after the counters wrap: written 3 and read
  // 4294967295 give 4. Because 512 divides 2^32, `at % capacity` also runs on without a jump.
  if (at - read.load(std::memory_order_acquire) >= capacity)
    return false;
  auto& entry = entries[at % capacity];
  std::copy_n(message.getRawData(), size, entry.bytes.begin());
  entry.size = size;
  written.store(at + 1, std::memory_order_release);
  return true;
}

void KeyboardQueue::drainInto(juce::MidiBuffer& midi, int samplePosition) noexcept {
  const auto end = written.load(std::memory_order_acquire);
  auto at = read.load(std::memory_order_relaxed);
  // Only entries published before the acquire are read; later pushes wait for the next block.
  for (; at != end; ++at) {
    const auto& entry = entries[at % capacity];
    midi.addEvent(entry.bytes.data(), entry.size, samplePosition);
  }
  read.store(at, std::memory_order_release);
}

void KeyboardQueue::discard() noexcept {
  // Moves the read count up to the write count, which frees every published slot for the producer.
  read.store(written.load(std::memory_order_acquire), std::memory_order_release);
}

void KeyboardQueue::handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) {
  push(juce::MidiMessage::noteOn(channel, note, velocity));
}

// Like the framework's own injection, the note-off carries no release velocity (the engine
// then releases at half velocity).
void KeyboardQueue::handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float) {
  push(juce::MidiMessage::noteOff(channel, note));
}

} // namespace norva::piano
