/*
 * Plays notes on channel 1 of the shared keyboard state from letter keys. keyPressed starts a note
 * once per letter and records its pitch in sounding. keysChanged stops every recorded note whose
 * letter is no longer down, and releaseAll runs it with nothing held, before octave shifts and on
 * destruction.
 */
#include "piano/ui/ComputerKeyboard.h"

namespace norva::piano::ui {

ComputerKeyboard::~ComputerKeyboard() {
  releaseAll();
}

bool ComputerKeyboard::keyPressed(const juce::KeyPress& key) {
  if (key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
    return false;
  const auto letter = juce::CharacterFunctions::toLowerCase(key.getTextCharacter());
  if (letter == 'z' || letter == 'x') {
    // Releasing first makes each noteOff use the same pitch as its noteOn.
    releaseAll();
    // E.g. from 60, 'x' gives 72; shifts stop at 24 and at 96.
    firstC = juce::jlimit(kLowestC, kHighestC, firstC + (letter == 'z' ? -12 : 12));
    return true;
  }
  for (size_t i = 0; i < kNoteKeys.size(); ++i) {
    if (letter != static_cast<juce::juce_wchar>(kNoteKeys[i]))
      continue;
    // A held key that repeats sends no second noteOn.
    if (sounding[i] == 0) {
      sounding[i] = firstC + static_cast<int>(i);
      keyboard.noteOn(1, sounding[i], kVelocity);
    }
    return true;
  }
  return false;
}

void ComputerKeyboard::keysChanged(const std::array<bool, kNoteKeys.size()>& held) {
  for (size_t i = 0; i < kNoteKeys.size(); ++i)
    if (sounding[i] != 0 && !held[i]) {
      keyboard.noteOff(1, sounding[i], 0.0f);
      sounding[i] = 0;
    }
}

void ComputerKeyboard::keysChanged() {
  std::array<bool, kNoteKeys.size()> held{};
  for (size_t i = 0; i < kNoteKeys.size(); ++i)
    held[i] = juce::KeyPress::isKeyCurrentlyDown(kNoteKeys[i]) ||
              juce::KeyPress::isKeyCurrentlyDown(juce::CharacterFunctions::toUpperCase(
                  static_cast<juce::juce_wchar>(kNoteKeys[i])));
  keysChanged(held);
}

void ComputerKeyboard::releaseAll() {
  keysChanged(std::array<bool, kNoteKeys.size()>{});
}

juce::String ComputerKeyboard::octaveText() const {
  // MIDI note 60 is C4.
  return "C" + juce::String(firstC / 12 - 1);
}

} // namespace norva::piano::ui
