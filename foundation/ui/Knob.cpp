#include "foundation/ui/Knob.h"

#include "foundation/i18n/Text.h"
#include "foundation/ui/ControlLabel.h"

#include <algorithm>
#include <cmath>

namespace norva::foundation::ui {
namespace {

// Width and height of the value box below the knob, in pixels.
constexpr int kTextBoxWidth = 72;
constexpr int kTextBoxHeight = 18;

} // namespace

void Knob::GatedSlider::mouseEnter(const juce::MouseEvent& e) {
  gate.pointerEntered(WheelGate::timeOf(e));
  juce::Slider::mouseEnter(e);
}

void Knob::GatedSlider::mouseExit(const juce::MouseEvent& e) {
  gate.pointerLeft();
  juce::Slider::mouseExit(e);
}

void Knob::GatedSlider::mouseWheelMove(const juce::MouseEvent& e,
                                       const juce::MouseWheelDetails& wheel) {
  if (gate.takesWheel(WheelGate::timeOf(e), e.mods))
    juce::Slider::mouseWheelMove(e, wheel);
  else
    juce::Component::mouseWheelMove(e, wheel); // on to the parent, up to the viewport
}

Knob::Knob(juce::RangedAudioParameter& parameter) : attachment(parameter, slider) {
  setUpNameLabel(label, parameter);
  addAndMakeVisible(label);

  slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
  slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, kTextBoxWidth, kTextBoxHeight);
  slider.setTextBoxIsEditable(true);
  // Alt+click does the same as a double-click (the framework's single-click modifier).
  slider.setDoubleClickReturnValue(true, parameter.convertFrom0to1(parameter.getDefaultValue()),
                                   juce::ModifierKeys::altModifier);
  slider.setTooltip(
      i18n::format(juce::translate("{name} (double-click: default value, Ctrl+drag: fine)"),
                   {{"name", parameter.getName(kTooltipNameLength)}}));

  // The attachment shows the parameter's own text; a unit label follows it.
  valueText = slider.textFromValueFunction;
  setUnit(parameter.getLabel());
  addAndMakeVisible(slider);
  shownLook = &getLookAndFeel();
}

Knob::~Knob() = default;

void Knob::setDisplayName(const juce::String& text) {
  label.setText(text, juce::dontSendNotification);
  slider.setTooltip(i18n::format(
      juce::translate("{name} (double-click: default value, Ctrl+drag: fine)"), {{"name", text}}));
}

void Knob::setUnit(const juce::String& text) {
  if (text.isEmpty()) {
    slider.textFromValueFunction = valueText;
  } else {
    slider.textFromValueFunction = [previous = valueText, text](double value) {
      return (previous ? previous(value) : juce::String(value)) + " " + text;
    };
  }
  slider.updateText();
}

void Knob::parentHierarchyChanged() {
  // The slider copies its text box colours from the look and feel when it makes the box; a
  // knob built before it was placed would keep the default ones.
  if (&getLookAndFeel() == shownLook)
    return;
  shownLook = &getLookAndFeel();
  sendLookAndFeelChange();
}

int Knob::preferredWidth(int minimum) const {
  const float needed = captionWidthOnTwoLines(label.getText()) + 2.0f * kCaptionPadding;
  return std::max(minimum, static_cast<int>(std::ceil(needed)));
}

bool Knob::needsTwoLines(int width) const {
  return captionWidth(label.getText()) + 2.0f * kCaptionPadding > static_cast<float>(width);
}

void Knob::setTwoLineCaption(bool twoLines) {
  twoLineCaption = twoLines;
  label.setMinimumHorizontalScale(1.0f); // whole letters: the slot is wide enough
  resized();
}

void Knob::resized() {
  auto area = getLocalBounds();
  const int labelHeight = twoLineCaption ? kTwoLineLabelHeight : kLabelHeight;
  label.setBounds(area.removeFromTop(std::min(area.getHeight(), labelHeight)));
  slider.setBounds(area);
}

} // namespace norva::foundation::ui
