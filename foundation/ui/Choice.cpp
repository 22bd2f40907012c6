#include "foundation/ui/Choice.h"

#include "foundation/ui/ControlLabel.h"

#include <algorithm>
#include <cmath>

namespace norva::foundation::ui {
namespace {

// Height of the combo box, in pixels.
constexpr int kComboHeight = 24;

} // namespace

Choice::Choice(juce::AudioParameterChoice& parameter) {
  setUpNameLabel(label, parameter);
  addAndMakeVisible(label);

  comboBox.addItemList(parameter.choices, 1);
  for (const auto& text : parameter.choices)
    widestText = std::max({widestText, static_cast<int>(std::ceil(captionWidth(text))),
                           static_cast<int>(std::ceil(captionWidth(juce::translate(text))))});
  comboBox.setTooltip(parameter.getName(kTooltipNameLength));
  addAndMakeVisible(comboBox);
  // Made once the items exist, so the first selection shows the parameter's value.
  attachment = std::make_unique<juce::ComboBoxParameterAttachment>(parameter, comboBox);
}

Choice::~Choice() = default;

int Choice::preferredWidth(int minimum) const {
  // The box's text inset and the arrow's square at the right (PluginLookAndFeel::drawComboBox).
  constexpr int kTextInset = 8;
  constexpr int kBoxInset = 8;
  const int arrow = kComboHeight;
  return std::max(minimum, widestText + kTextInset + arrow + kBoxInset);
}

void Choice::resized() {
  const int top = std::min(getHeight(), kLabelHeight);
  label.setBounds(0, 0, getWidth(), top);
  comboBox.setBounds(4, top + (getHeight() - top - kComboHeight) / 2, std::max(0, getWidth() - 8),
                     kComboHeight);
}

} // namespace norva::foundation::ui
