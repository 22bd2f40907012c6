// A named drop-down list of a choice parameter's texts.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace norva::foundation::ui {

// A combo box of the parameter's choices under its name, bound in both directions.
class Choice : public juce::Component {
public:
  // A choice for `parameter`: items 1, 2, 3, ... are its choice texts in order.
  explicit Choice(juce::AudioParameterChoice& parameter);
  ~Choice() override;

  // The combo box (owners may replace its item texts by translations).
  juce::ComboBox& getComboBox() noexcept { return comboBox; }
  // The name label.
  juce::Label& getLabel() noexcept { return label; }

  // The slot width that shows the widest choice text, in English or the current language,
  // whole beside the arrow (at least `minimum`).
  int preferredWidth(int minimum) const;

  // Label on top, a 24-pixel combo box centred in the rest, inset 4 at the sides.
  void resized() override;

private:
  juce::Label label;
  juce::ComboBox comboBox;
  int widestText = 0;
  std::unique_ptr<juce::ComboBoxParameterAttachment> attachment;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Choice)
};

} // namespace norva::foundation::ui
