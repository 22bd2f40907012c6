/*
 * Builds a toggle button named after the parameter and kept in step with it by a button
 * attachment.
 */
#include "foundation/ui/Switch.h"

#include "foundation/i18n/Text.h"
#include "foundation/ui/ControlLabel.h"

namespace norva::foundation::ui {

Switch::Switch(juce::RangedAudioParameter& parameter)
    : button(parameter.getName(kLabelNameLength)), attachment(parameter, button) {
  button.setTooltip(i18n::format(juce::translate("{name} on/off"),
                                 {{"name", parameter.getName(kTooltipNameLength)}}));
  addAndMakeVisible(button);
}

Switch::~Switch() = default;

void Switch::resized() {
  button.setBounds(getLocalBounds());
}

} // namespace norva::foundation::ui
