// Plays a loaded MIDI song sample-accurately through the instrument, with a metronome.
#pragma once

#include "piano/midi/MidiSong.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace norva::piano {

// Schedules a song's events into the audio blocks and mixes in a metronome click.
//
// Control calls (play, seek, speed, ...) store single atomics and may come from any thread;
// process, releaseHeld, locate and renderMetronome run on the audio thread only. A new song
// is handed over through a spin lock that the audio thread only tries: it swaps pointers and
// never waits, allocates or frees a song; the song it gives back is released by the next
// setSong on the caller's thread.
class MidiPlayer {
public:
  // Most clicks scheduled in one block; further beats in the same block are skipped.
  static constexpr int kMaximumClicks = 16;
  // Playback speed range (1 = the tempo of the file).
  static constexpr float kMinimumSpeed = 0.25f;
  static constexpr float maximumSpeed = 2.0f;

  MidiPlayer() = default;
  MidiPlayer(const MidiPlayer&) = delete;
  MidiPlayer& operator=(const MidiPlayer&) = delete;

  // --- Message thread ---

  // Hands a new song (or none) to the player, which starts stopped at position 0. The song
  // it replaces in the pending slot is released here, on the caller's thread.
  void setSong(MidiSongPtr song);
  // The song as the user interface sees it (the last one given to setSong).
  MidiSongPtr getSong() const;

  // Starts or resumes playback at the current position.
  void play() noexcept;
  // Stops playback and keeps the position.
  void pause() noexcept;
  // Stops playback and returns to the beginning.
  void stop() noexcept;
  // Moves to `seconds` of song time (at least 0, at most the song's end).
  void seek(double seconds) noexcept;
  // Playback speed, clamped to kMinimumSpeed...maximumSpeed.
  void setSpeed(float speed) noexcept;
  // Whether the song restarts at its end.
  void setLooping(bool shouldLoop) noexcept;
  // Whether the metronome clicks on the song's beats.
  void setMetronome(bool on) noexcept;
  // Metronome volume, clamped to 0...1.
  void setMetronomeLevel(float level) noexcept;

  // Whether the player is sending the song.
  bool isPlaying() const noexcept { return playing.load(); }
  // The current position in song seconds.
  double getPositionSeconds() const noexcept { return publishedPosition.load(); }
  // The playback speed.
  float getSpeed() const noexcept { return speed.load(); }
  // Whether looping is on.
  bool isLooping() const noexcept { return looping.load(); }
  // Whether the metronome is on.
  bool isMetronomeOn() const noexcept { return metronomeOn.load(); }
  // The metronome volume.
  float getMetronomeLevel() const noexcept { return metronomeLevel.load(); }
  // Whether the song ran to its end since the last call; clears the flag.
  bool consumeFinished() noexcept { return finished.exchange(false); }

  // --- Audio thread ---

  // Stores the sample rate and silences the click.
  void prepare(double newSampleRate) noexcept;
  // Adds the song's events that fall into this block of `numSamples` samples to `midi`, at
  // sample-accurate offsets, and schedules the block's metronome clicks.
  void process(juce::MidiBuffer& midi, int numSamples) noexcept;
  // Adds the clicks scheduled by the last process call to channels 0 and 1 of `buffer`.
  void renderMetronome(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
  // Adds, at `sampleOffset`, a note-off for every note the song holds and a release of every
  // pedal it used, and forgets them.
  void releaseHeld(juce::MidiBuffer& midi, int sampleOffset) noexcept;
  // Moves the audio thread's position to `seconds`; held notes and pedals are not re-sent.
  void locate(double seconds) noexcept;

private:
  struct Click {
    int offset = 0;
    bool bar = false;
  };

  void trackEffect(const juce::MidiMessage& message) noexcept;
  void publish() noexcept { publishedPosition.store(currentTime); }

  // 16 channels x 128 notes of held-note bits.
  static constexpr int kHeldWords = 16 * 128 / 64;

  double sampleRate = 44100.0;
  juce::SpinLock songLock;
  MidiSongPtr interfaceSong;
  MidiSongPtr pendingSong;
  std::atomic<bool> pending{false};
  MidiSongPtr activeSong;
  std::atomic<bool> playing{false};
  std::atomic<bool> finished{false};
  std::atomic<float> speed{1.0f};
  // A moderate click by default: peak amplitude 0.5 x 0.5^2 = 0.125.
  std::atomic<float> metronomeLevel{0.5f};
  std::atomic<bool> looping{false};
  std::atomic<bool> metronomeOn{false};
  std::atomic<double> seekRequest{-1.0};
  std::atomic<double> publishedPosition{0.0};
  double currentTime = 0.0;
  std::size_t nextEvent = 0;
  std::atomic<std::size_t> nextBeat{0};
  bool wasPlaying = false;
  std::array<std::uint64_t, kHeldWords> heldNotes{};
  std::array<bool, 16> pedalUsed{};
  std::array<Click, kMaximumClicks> clicks{};
  std::atomic<int> clickCount{0};
  float clickEnvelope = 0.0f;
  float clickPhase = 0.0f;
  float clickIncrement = 0.0f;
  float clickDecay = 0.0f;
};

} // namespace norva::piano
