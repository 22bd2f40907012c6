// Generated playing for the stress and soak runs: random MIDI and parameter moves from a
// seed, the same for the same seed. Two characters: a storm (dense notes over all 88 keys,
// repeated notes, glissandi, pedal storms, una corda and sostenuto toggling, parameters
// thrown to their extremes and anywhere between) and music (phrases and chords at a human
// pace, pedalled, with voicing moves and now and then another model).
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace norva::piano {
class PianoProcessor;
}

namespace norva::piano::stress {

// What the generator plays.
enum class Character {
  storm, // everything at once, at the edges of every range
  music, // generated music, as a long session plays it
};

// One block's worth of playing at a time, into a MIDI buffer, moving the processor's
// parameters through its parameter tree as a host would.
class PlayingGenerator {
public:
  // `lockedParameter`: an id the generator never moves (the model, for a run of one model),
  // or null.
  PlayingGenerator(Character character, std::uint32_t seed, double sampleRate,
                   const char* lockedParameter = nullptr);

  // The events of the next `length` samples at block positions, and the parameter moves
  // due before them.
  void next(PianoProcessor& processor, juce::MidiBuffer& midi, int length);
  // Note-offs for every held key and all pedals up, at the start of a block.
  void releaseEverything(juce::MidiBuffer& midi);
  // Keys the generator holds down now.
  int heldKeys() const noexcept;

private:
  void noteOn(juce::MidiBuffer& midi, int key, int velocity, int at);
  void noteOff(juce::MidiBuffer& midi, int key, int at);
  void moveParameters(PianoProcessor& processor);
  void stormEvents(juce::MidiBuffer& midi, int length);
  void musicEvents(juce::MidiBuffer& midi, int length);
  int uniform(int low, int high); // inclusive
  bool chance(double probability);

  Character character;
  std::mt19937 random;
  double rate;
  const char* locked;
  std::array<bool, 128> held{};
  std::int64_t clock = 0; // samples generated
  std::int64_t nextParameterMove = 0;
  std::int64_t nextPhrase = 0; // music: when the next phrase or chord starts
  int glissandoKey = -1, glissandoStep = 0;
  std::vector<std::pair<std::int64_t, int>> pendingOffs; // (sample, key)
};

} // namespace norva::piano::stress
