#include "foundation/ui/Choice.h"

#include "foundation/ui/ControlLabel.h"

#include <algorithm>

namespace norva::foundation::ui {
namespace {

// Height of the combo box, in pixels.
constexpr int kComboHeight = 24;

} // namespace

Choice::Choice(juce::AudioParameterChoice& parameter) {
  setUpNameLabel(label, parameter);
  addAndMakeVisible(label);

  comboBox.addItemList(parameter.choices, 1);
  comboBox.setTooltip(parameter.getName(kTooltipNameLength));
  addAndMakeVisible(comboBox);
  // Made once the items exist, so the first selection shows the parameter's value.
  attachment = std::make_unique<juce::ComboBoxParameterAttachment>(parameter, comboBox);
}

Choice::~Choice() = default;

void Choice::resized() {
  const int top = std::min(getHeight(), kLabelHeight);
  label.setBounds(0, 0, getWidth(), top);
  comboBox.setBounds(4, top + (getHeight() - top - kComboHeight) / 2, std::max(0, getWidth() - 8),
                     kComboHeight);
}

} // namespace norva::foundation::ui
