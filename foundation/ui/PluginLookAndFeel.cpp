/*
 * Gives the framework's standard widgets the theme's colours and draws rotary knobs, combo boxes
 * and toggle buttons in its own style. The constructor loads a whole colour scheme first and then
 * overrides single colour ids. The drawing methods read some of those colours back from the widget
 * and take others straight from the theme. Slider text boxes are rebuilt as ValueBox labels that
 * keep the framework box's settings but open for typing only on a click or Enter.
 */
#include "foundation/ui/PluginLookAndFeel.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace norva::foundation::ui {

PluginLookAndFeel::PluginLookAndFeel() {
  // The scheme must come first: setting it assigns every widget colour from the scheme, so it
  // would overwrite the single ids set below if it ran after them.
  setColourScheme({theme::backgroundBase, theme::backgroundPanel, theme::backgroundElevated,
                   theme::borderStrong, theme::textPrimary, theme::backgroundInput,
                   theme::textPrimary, theme::accent, theme::textPrimary});

  setColour(juce::ResizableWindow::backgroundColourId, theme::backgroundBase);

  // Text buttons sit raised when off, turn the accent when on, and keep the primary text colour in
  // both states.
  setColour(juce::TextButton::buttonColourId, theme::backgroundElevated);
  setColour(juce::TextButton::buttonOnColourId, theme::accent);
  setColour(juce::TextButton::textColourOffId, theme::textPrimary);
  setColour(juce::TextButton::textColourOnId, theme::textPrimary);

  setColour(juce::ToggleButton::textColourId, theme::textPrimary);
  setColour(juce::ToggleButton::tickColourId, theme::accent);

  // drawComboBox reads back the background, outline and arrow colours set here; the arrow is drawn
  // at 40 % alpha when the box is disabled.
  setColour(juce::ComboBox::backgroundColourId, theme::backgroundInput);
  setColour(juce::ComboBox::outlineColourId, theme::borderSubtle);
  setColour(juce::ComboBox::textColourId, theme::textPrimary);
  setColour(juce::ComboBox::arrowColourId, theme::textSecondary);

  setColour(juce::Label::textColourId, theme::textPrimary);

  // Selected text in every field: the accent at half strength under white text (the
  // scheme's own would be the input background at 40 %, black on black).
  setColour(juce::TextEditor::highlightColourId, theme::accent.withAlpha(0.5f));
  setColour(juce::TextEditor::highlightedTextColourId, theme::textPrimary);
  setColour(juce::TextEditor::focusedOutlineColourId, theme::accent);

  // drawRotarySlider strokes its track in the outline colour and its value arc in the fill colour.
  setColour(juce::Slider::backgroundColourId, theme::backgroundInput);
  setColour(juce::Slider::trackColourId, theme::accent);
  setColour(juce::Slider::thumbColourId, theme::textPrimary);
  setColour(juce::Slider::rotarySliderFillColourId, theme::accent);
  setColour(juce::Slider::rotarySliderOutlineColourId, theme::borderStrong);
  setColour(juce::Slider::textBoxTextColourId, theme::textPrimary);
  // A transparent value box puts the number straight on the panel, with no field drawn around it.
  setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
  setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
  setColour(juce::Slider::textBoxHighlightColourId, theme::accentSoft);

  setColour(juce::ScrollBar::thumbColourId, theme::borderStrong);

  setColour(juce::PopupMenu::backgroundColourId, theme::backgroundElevated);
  setColour(juce::PopupMenu::highlightedBackgroundColourId, theme::accent);

  setColour(juce::TooltipWindow::backgroundColourId, theme::backgroundElevated);
  setColour(juce::TooltipWindow::textColourId, theme::textPrimary);
  setColour(juce::TooltipWindow::outlineColourId, theme::borderStrong);
}

PluginLookAndFeel::~PluginLookAndFeel() = default;

void PluginLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float position, float startAngle, float endAngle,
                                         juce::Slider& slider) {
  // The area is inset 3 pixels on each side. For 72 x 72 bounds: area 66 x 66, radius 33, track
  // 3.96, arc radius 31.02, body radius 25.08, pointer 11.29 long.
  const auto area = juce::Rectangle<int>(x + 3, y + 3, width - 6, height - 6).toFloat();
  const auto centre = area.getCentre();
  // Bounds under 6 pixels give a negative size; the clamp turns that into a zero radius.
  const float radius = std::max(0.0f, std::min(area.getWidth(), area.getHeight()) / 2.0f);
  // The track is an eighth of the radius thick, never thinner than 2 pixels.
  const float track = std::max(0.12f * radius, 2.0f);
  // The stroke is centred on the arc, so pulling it in by half the track keeps the whole stroke
  // inside the area.
  const float arcRadius = radius - track / 2.0f;
  const float span = endAngle - startAngle;
  const float valueAngle = startAngle + position * span;

  // A range spanning zero grows its arc from the angle of zero, so bipolar values read as
  // offsets from the centre.
  float arcStart = startAngle;
  // Only a range strictly on both sides of zero counts: -12 to 12 starts the arc at the proportion
  // of zero (0.5 on a linear range), while 0 to 1 starts at startAngle.
  if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
    arcStart = startAngle + static_cast<float>(slider.valueToProportionOfLength(0.0)) * span;

  const juce::PathStrokeType stroke(track, juce::PathStrokeType::curved,
                                    juce::PathStrokeType::rounded);
  // The track is at least 2 pixels, so a radius of 1 pixel or less draws no arcs, only the body
  // and pointer if they fit.
  if (arcRadius > 0.0f) {
    juce::Path background;
    background.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle,
                             true);
    g.setColour(slider.findColour(juce::Slider::rotarySliderOutlineColourId));
    g.strokePath(background, stroke);

    // A zero-length arc would still leave the dot of its round caps: nothing is drawn then.
    if (slider.isEnabled() && valueAngle != arcStart) {
      juce::Path value;
      // A value below zero lies before arcStart, so the two angles are ordered to give the arc
      // from the lower to the higher.
      value.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f,
                          std::min(arcStart, valueAngle), std::max(arcStart, valueAngle), true);
      g.setColour(slider.findColour(juce::Slider::rotarySliderFillColourId));
      g.strokePath(value, stroke);
    }
  }

  // The arc's inner edge is at arcRadius minus half a track, so the body leaves a gap one track
  // wide inside it.
  const float bodyRadius = arcRadius - 1.5f * track;
  if (bodyRadius <= 0.0f)
    return;
  const auto body = juce::Rectangle<float>(2.0f * bodyRadius, 2.0f * bodyRadius).withCentre(centre);
  // A disabled knob sinks to the panel colour; its border stays the same.
  g.setColour(slider.isEnabled() ? theme::backgroundElevated : theme::backgroundPanel);
  g.fillEllipse(body);
  g.setColour(theme::borderStrong);
  g.drawEllipse(body, 1.0f);

  // The pointer starts 3 pixels inside the body's edge and runs towards the centre.
  const float pointerLength = 0.45f * bodyRadius;
  juce::Path pointer;
  // The pointer is built pointing straight up from the origin, the same zero angle the arcs use.
  // Rotating by valueAngle and then moving it to the centre aims it at the value.
  pointer.addRoundedRectangle(-track / 2.0f, -(bodyRadius - 3.0f), track, pointerLength,
                              track / 2.0f);
  pointer.applyTransform(juce::AffineTransform::rotation(valueAngle).translated(centre));
  g.setColour(slider.isEnabled() ? theme::textPrimary : theme::textDisabled);
  g.fillPath(pointer);
}

void PluginLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int,
                                     int, juce::ComboBox& box) {
  // Halving a pixel off each side puts the 1-pixel outline on pixel centres.
  const auto field = juce::Rectangle<int>(width, height).toFloat().reduced(0.5f);
  g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
  g.fillRoundedRectangle(field, 4.0f);
  g.setColour(box.findColour(juce::ComboBox::outlineColourId));
  g.drawRoundedRectangle(field, 4.0f, 1.0f);

  // A chevron in the square at the right end, 6 pixels in from its sides.
  const float square = static_cast<float>(std::min(width - 1, height));
  const float size = std::max(0.0f, square - 12.0f);
  if (size <= 0.0f)
    return; // a box too small for a chevron shows none (not a stray vertical stroke)
  const float left = static_cast<float>(width) - 0.5f - square + 6.0f;
  const float middle = 6.5f + static_cast<float>(height - 13) / 2.0f;
  juce::Path chevron;
  chevron.startNewSubPath(left, middle - 2.0f);
  chevron.lineTo(left + size / 2.0f, middle + 3.0f);
  chevron.lineTo(left + size, middle - 2.0f);
  g.setColour(
      box.findColour(juce::ComboBox::arrowColourId).withAlpha(box.isEnabled() ? 1.0f : 0.4f));
  g.strokePath(chevron, juce::PathStrokeType(1.5f));
}

void PluginLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                         bool highlighted, bool) {
  const bool on = button.getToggleState();
  const bool enabled = button.isEnabled();
  const float height = static_cast<float>(button.getHeight());
  // The pill is at most 18 pixels high and 1.8 times as wide as high.
  const float pill = std::max(0.0f, std::min(height - 4.0f, 18.0f));
  const auto track = juce::Rectangle<float>(2.0f, (height - pill) / 2.0f, 1.8f * pill, pill);

  // On but disabled shows the off track with the thumb still on the right side.
  g.setColour(on && enabled ? theme::accent : theme::backgroundInput);
  g.fillRoundedRectangle(track, pill / 2.0f);
  // The hovered state shows only in the outline colour.
  g.setColour(highlighted ? theme::textSecondary : theme::borderStrong);
  g.drawRoundedRectangle(track, pill / 2.0f, 1.0f);

  const float thumbSize = std::max(0.0f, pill - 4.0f);
  const float thumbX = on ? track.getRight() - 2.0f - thumbSize : track.getX() + 2.0f;
  const auto thumbColour = !enabled && !on ? theme::textDisabled : theme::textPrimary;
  g.setColour(thumbColour);
  g.fillEllipse(thumbX, track.getY() + 2.0f, thumbSize, thumbSize);

  // The text is drawn in the colour last set, the thumb's, so disabled-and-off text is greyed as
  // well.
  const int textLeft = static_cast<int>(std::ceil(track.getRight())) + 4;
  g.setFont(compat::font(12.0f));
  g.drawFittedText(button.getButtonText(),
                   juce::Rectangle<int>(textLeft, 0, std::max(0, button.getWidth() - textLeft),
                                        button.getHeight()),
                   juce::Justification::centredLeft, 1);
}

juce::Label* PluginLookAndFeel::createSliderTextBox(juce::Slider& slider) {
  // The framework's box, its settings carried over to one of ours.
  std::unique_ptr<juce::Label> made(LookAndFeel_V4::createSliderTextBox(slider));
  auto* box = new ValueBox();
  box->setJustificationType(made->getJustificationType());
  box->setKeyboardType(juce::TextInputTarget::decimalKeyboard);
  box->setFont(made->getFont());
  box->setMinimumHorizontalScale(made->getMinimumHorizontalScale());
  const int colourIds[] = {juce::Label::textColourId,
                           juce::Label::backgroundColourId,
                           juce::Label::outlineColourId,
                           juce::TextEditor::textColourId,
                           juce::TextEditor::backgroundColourId,
                           juce::TextEditor::highlightColourId,
                           juce::TextEditor::outlineColourId};
  // Only colours set on the framework's box are copied, so the rest still come from the look and
  // feel.
  for (const int id : colourIds)
    if (made->isColourSpecified(id))
      box->setColour(id, made->findColour(id));
  return box;
}

void PluginLookAndFeel::ValueBox::focusGained(FocusChangeType cause) {
  // Tab focus only repaints to show the focus; the Label's own handling, which may open the
  // editor, is skipped.
  if (cause == focusChangedByTabKey) {
    repaint();
    return;
  }
  juce::Label::focusGained(cause);
}

bool PluginLookAndFeel::ValueBox::keyPressed(const juce::KeyPress& key) {
  // The key is consumed when it opens the editor; any other key goes on to the Label.
  if (key == juce::KeyPress::returnKey && isEditable()) {
    showEditor();
    return true;
  }
  return juce::Label::keyPressed(key);
}

std::unique_ptr<juce::AccessibilityHandler>
PluginLookAndFeel::ValueBox::createAccessibilityHandler() {
  return createIgnoredAccessibilityHandler(*this);
}

// The label's own font is not consulted, so every label this look draws uses 12 pixels, whatever
// font was set on it.
juce::Font PluginLookAndFeel::getLabelFont(juce::Label&) {
  return compat::font(12.0f);
}

} // namespace norva::foundation::ui
