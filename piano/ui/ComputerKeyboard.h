// Playing from the computer keyboard: two rows of letters as a piano octave and a half,
// with keys that move the octave.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace norva::piano::ui {

// Turns the letters A W S E D F T G Y H U J K O L P into the notes from C to D# of the
// current octave (white keys on the middle row, black keys above), Z and X move the octave
// down and up. Notes go to the keyboard state the instrument listens to.
class ComputerKeyboard {
public:
  // The letters of the notes, from the octave's C upwards.
  static constexpr std::array<char, 16> kNoteKeys{'a', 'w', 's', 'e', 'd', 'f', 't', 'g',
                                                  'y', 'h', 'u', 'j', 'k', 'o', 'l', 'p'};
  // The octave's C at the start: middle C.
  static constexpr int kFirstC = 60;
  // The lowest and highest C the keys can start from (A0 to C8 is the piano's range).
  static constexpr int kLowestC = 24;
  static constexpr int kHighestC = 96;
  // Velocity of a note played from the computer keyboard, 0..1.
  static constexpr float kVelocity = 0.7f;

  // Keys playing into `state` on MIDI channel 1.
  explicit ComputerKeyboard(juce::MidiKeyboardState& state) : keyboard(state) {}
  ~ComputerKeyboard();

  // A key went down: a note, or the octave moves. True when the key is one of ours.
  bool keyPressed(const juce::KeyPress& key);
  // Some key went up or down: every note whose letter is no longer held stops.
  void keysChanged(const std::array<bool, kNoteKeys.size()>& held);
  // The same, asking the framework which letters are held.
  void keysChanged();
  // Stops every note it started.
  void releaseAll();

  // The note of the octave's C now.
  int getFirstNote() const noexcept { return firstC; }
  // "C4" for the octave the letters play now.
  juce::String octaveText() const;

private:
  juce::MidiKeyboardState& keyboard;
  int firstC = kFirstC;
  std::array<int, kNoteKeys.size()> sounding{}; // the note each letter started, 0: none
};

} // namespace norva::piano::ui
