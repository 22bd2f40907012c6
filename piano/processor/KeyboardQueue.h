// The on-screen keyboard's notes on their way to the audio thread, without locks.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace norva::piano {

// Listens to a keyboard state and queues its note-ons and note-offs in a fixed ring that the
// audio thread empties into its block without locking, waiting or allocating. The keyboard
// state calls its listeners under its own lock, so there is one producer at a time; the
// audio thread is the only consumer.
class KeyboardQueue : private juce::MidiKeyboardState::Listener {
public:
  // Messages the ring holds; far more than anyone plays between two audio blocks. A message
  // that finds the ring full is dropped.
  static constexpr std::uint32_t capacity = 512;

  // Starts listening to `state`, which must outlive the queue.
  explicit KeyboardQueue(juce::MidiKeyboardState& state);
  // Stops listening.
  ~KeyboardQueue() override;
  KeyboardQueue(const KeyboardQueue&) = delete;
  KeyboardQueue& operator=(const KeyboardQueue&) = delete;

  // Queues a channel message of at most 3 bytes; false when it is longer or the ring is full.
  bool push(const juce::MidiMessage& message) noexcept;
  // Audio thread: moves every queued message into `midi` at `samplePosition`, oldest first.
  void drainInto(juce::MidiBuffer& midi, int samplePosition) noexcept;
  // Consumer side: forgets what is queued (played while no audio ran).
  void discard() noexcept;

private:
  struct Entry {
    std::array<std::uint8_t, 3> bytes{};
    int size = 0;
  };

  void handleNoteOn(juce::MidiKeyboardState*, int channel, int note, float velocity) override;
  void handleNoteOff(juce::MidiKeyboardState*, int channel, int note, float) override;

  juce::MidiKeyboardState& state;
  std::array<Entry, capacity> entries{};
  // Free-running counts of written and read entries; their difference is the fill.
  std::atomic<std::uint32_t> written{0};
  std::atomic<std::uint32_t> read{0};
};

} // namespace norva::piano
