// The header's transpose stepper: a caption, down and up buttons and the value, which resets
// the transposition when clicked.
#pragma once

#include "foundation/ui/IconButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace norva::piano::ui {

// Steps a semitone parameter by whole semitones within its range, each step one undo step.
class TransposeControl : public juce::Component {
public:
  // Size of the step buttons, pixels.
  static constexpr int kButtonSize = 22;
  // Width of the value button, pixels.
  static constexpr int kValueWidth = 38;

  // A control of `parameter` (the `transpose` parameter), which must outlive it.
  explicit TransposeControl(juce::RangedAudioParameter& parameter);
  ~TransposeControl() override;

  // Shows a value: "+n" above 0, else n.
  void show(float value);
  // Moves the value by `delta` semitones, clamped to the range, as one complete gesture.
  void step(int delta);
  // Sets the value to 0 as one complete gesture.
  void reset();
  // Captions and tooltips in the current language.
  void languageChanged();
  // The value button's text.
  juce::String getValueText() const { return valueButton.getButtonText(); }

  // The caption.
  juce::Label& getCaption() noexcept { return caption; }
  // The step buttons and the value button.
  foundation::ui::IconButton& getDownButton() noexcept { return downButton; }
  foundation::ui::IconButton& getUpButton() noexcept { return upButton; }
  juce::TextButton& getValueButton() noexcept { return valueButton; }

  // Up, value and down from the right; the caption takes the rest.
  void resized() override;

private:
  juce::RangedAudioParameter& parameter;
  juce::Label caption;
  foundation::ui::IconButton downButton, upButton;
  juce::TextButton valueButton;
  juce::ParameterAttachment attachment;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TransposeControl)
};

} // namespace norva::piano::ui
