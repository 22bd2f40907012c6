#include "piano/ui/CorvelLookAndFeel.h"

#include "foundation/ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace norva::piano::ui {
namespace {

namespace theme = foundation::ui::theme;

// Ticks of the scale: one every tenth of the travel.
constexpr int kTickCount = 11;
// Radial distances inwards from the knob's outer radius, in pixels.
constexpr float kTickOuterInset = 0.5f;
constexpr float tickInnerInset = 3.5f;
constexpr float kTrackInset = 6.5f;
constexpr float kDomeInset = 10.5f;
// Line widths, in pixels.
constexpr float kTickWidth = 1.3f;
constexpr float kTrackWidth = 3.0f;
constexpr float kPointerWidth = 2.2f;
// A tick counts as reached when the value is within this share of the travel below it, so
// a value exactly on a tick lights it despite rounding.
constexpr float kTickReachTolerance = 0.001f;

// The point at `radius` from `centre` along `angle` (clockwise from twelve o'clock, as the
// framework's arcs measure it).
juce::Point<float> pointAt(juce::Point<float> centre, float radius, float angle) {
  return centre.getPointOnCircumference(radius, angle);
}

} // namespace

CorvelLookAndFeel::CorvelLookAndFeel() {
  setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
  setColour(juce::Slider::textBoxBackgroundColourId, theme::backgroundInput);
  setColour(juce::Slider::textBoxTextColourId, theme::textPrimary);
}

CorvelLookAndFeel::~CorvelLookAndFeel() = default;

void CorvelLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float position, float startAngle, float endAngle,
                                         juce::Slider& slider) {
  const auto area = juce::Rectangle<int>(x + 2, y + 2, width - 4, height - 4).toFloat();
  const auto centre = area.getCentre();
  const float outer = std::max(0.0f, std::min(area.getWidth(), area.getHeight()) / 2.0f);
  const float span = endAngle - startAngle;
  const float valueAngle = startAngle + position * span;
  const bool enabled = slider.isEnabled();

  // The scale.
  if (outer > tickInnerInset) {
    for (int j = 0; j < kTickCount; ++j) {
      const float share = static_cast<float>(j) / static_cast<float>(kTickCount - 1);
      const float angle = startAngle + share * span;
      const bool lit = enabled && share <= position + kTickReachTolerance;
      g.setColour(lit ? theme::accent.withMultipliedAlpha(0.9f) : theme::borderStrong);
      g.drawLine({pointAt(centre, outer - tickInnerInset, angle),
                  pointAt(centre, outer - kTickOuterInset, angle)},
                 kTickWidth);
    }
  }

  // The track, and the value arc on it from zero (ranges spanning zero) or from the start.
  const float trackRadius = outer - kTrackInset;
  if (trackRadius > 0.0f) {
    const juce::PathStrokeType stroke(kTrackWidth, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded);
    juce::Path track;
    track.addCentredArc(centre.x, centre.y, trackRadius, trackRadius, 0.0f, startAngle, endAngle,
                        true);
    g.setColour(theme::backgroundInput);
    g.strokePath(track, stroke);

    float arcStart = startAngle;
    if (slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0)
      arcStart = startAngle + static_cast<float>(slider.valueToProportionOfLength(0.0)) * span;
    // A zero-length arc would still leave the dot of its round caps: nothing is drawn then.
    if (enabled && valueAngle != arcStart) {
      juce::Path value;
      value.addCentredArc(centre.x, centre.y, trackRadius, trackRadius, 0.0f,
                          std::min(arcStart, valueAngle), std::max(arcStart, valueAngle), true);
      g.setColour(theme::accent);
      g.strokePath(value, stroke);
    }
  }

  const float dome = outer - kDomeInset;
  if (dome <= 0.0f)
    return;

  // The dome's shadow, two pixels below it, then the dome lit from above.
  g.setColour(juce::Colours::black.withAlpha(0.45f));
  g.fillEllipse(juce::Rectangle<float>(2.0f * (dome + 1.0f), 2.0f * (dome + 1.0f))
                    .withCentre(centre.translated(0.0f, 2.0f)));
  const auto domeArea = juce::Rectangle<float>(2.0f * dome, 2.0f * dome).withCentre(centre);
  g.setGradientFill(juce::ColourGradient(theme::borderStrong.brighter(0.12f), centre.x,
                                         domeArea.getY(), theme::backgroundInput, centre.x,
                                         domeArea.getBottom(), false));
  g.fillEllipse(domeArea);

  // A rim catching the light on the upper half.
  const auto rim =
      juce::Rectangle<float>(2.0f * dome - 1.0f, 2.0f * dome - 1.0f).withCentre(centre);
  g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.22f), centre.x,
                                         rim.getY(), juce::Colours::transparentWhite, centre.x,
                                         centre.y, false));
  g.drawEllipse(rim, 1.0f);

  // The pointer from a third of the dome out to just inside its edge.
  g.setColour(enabled ? juce::Colour(ivory) : theme::textDisabled);
  g.drawLine({pointAt(centre, 0.35f * dome, valueAngle), pointAt(centre, dome - 2.5f, valueAngle)},
             kPointerWidth);
}

juce::Label* CorvelLookAndFeel::createSliderTextBox(juce::Slider& slider) {
  auto* label = PluginLookAndFeel::createSliderTextBox(slider);
  label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
  label->setColour(juce::Label::backgroundColourId, theme::backgroundInput);
  label->setColour(juce::Label::textColourId,
                   slider.isEnabled() ? theme::textPrimary : theme::textDisabled);
  label->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
  label->setColour(juce::TextEditor::focusedOutlineColourId, theme::accent);
  return label;
}

juce::Font CorvelLookAndFeel::getLabelFont(juce::Label& label) {
  if (static_cast<bool>(label.getProperties()[ownFontProperty]))
    return label.getFont();
  return PluginLookAndFeel::getLabelFont(label);
}

void CorvelLookAndFeel::keepOwnFont(juce::Label& label) {
  label.getProperties().set(ownFontProperty, true);
}

} // namespace norva::piano::ui
