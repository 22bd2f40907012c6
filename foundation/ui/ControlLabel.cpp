#include "foundation/ui/ControlLabel.h"

#include "foundation/ui/Theme.h"

namespace norva::foundation::ui {

void setUpNameLabel(juce::Label& label, const juce::RangedAudioParameter& parameter) {
  label.setText(parameter.getName(kLabelNameLength), juce::dontSendNotification);
  label.setJustificationType(juce::Justification::centred);
  label.setColour(juce::Label::textColourId, theme::textSecondary);
  label.setInterceptsMouseClicks(false, false);
}

} // namespace norva::foundation::ui
