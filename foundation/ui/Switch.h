// An on/off pill switch tied to one parameter.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace norva::foundation::ui {

// A toggle button showing the parameter's name, bound to the parameter in both directions.
class Switch : public juce::Component {
public:
  // A switch for `parameter`, showing its name (at most 24 characters).
  explicit Switch(juce::RangedAudioParameter& parameter);
  ~Switch() override;

  // The toggle button.
  juce::ToggleButton& getButton() noexcept { return button; }

  // The button fills the switch.
  void resized() override;

private:
  juce::ToggleButton button;
  juce::ButtonParameterAttachment attachment;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Switch)
};

} // namespace norva::foundation::ui
