/*
 * Draws an IconButton. Its unit-square icon path is scaled into the button's bounds less a margin,
 * then stroked in a colour chosen from the enabled and toggle states. A rounded backdrop is drawn
 * under it while the button is hovered or pressed. chevron builds one such unit-square path.
 */
#include "foundation/ui/IconButton.h"

#include "foundation/ui/Theme.h"

namespace norva::foundation::ui {

IconButton::IconButton(juce::Path iconPath, const juce::String& tooltip, bool togglesOnClick)
    : juce::Button(tooltip), icon(std::move(iconPath)) {
  setTooltip(tooltip);
  setClickingTogglesState(togglesOnClick);
}

IconButton::~IconButton() = default;

juce::Path chevron(float fromX, float tipX) {
  juce::Path path;
  // Y runs from 0.15 to 0.85, so the arms stay clear of the top and bottom of the unit square.
  path.startNewSubPath(fromX, 0.15f);
  path.lineTo(tipX, 0.5f);
  path.lineTo(fromX, 0.85f);
  return path;
}

void IconButton::paintButton(juce::Graphics& g, bool highlighted, bool down) {
  const auto bounds = getLocalBounds().toFloat();
  if (highlighted || down) {
    g.setColour(theme::backgroundElevated);
    g.fillRoundedRectangle(bounds, 4.0f);
  }

  if (!isEnabled())
    g.setColour(theme::textDisabled);
  else if (getToggleState())
    g.setColour(theme::accent);
  else
    g.setColour(theme::textSecondary);

  // The same margin on all four sides, a fifth of the width.
  const float margin = 0.2f * bounds.getWidth();
  const float width = bounds.getWidth() - 2.0f * margin;
  const float height = bounds.getHeight() - 2.0f * margin;
  // The margin comes from the width alone, so a flat button can leave no height. For example, 20
  // by 6 gives a margin of 4 and a height of -2, so nothing is drawn.
  if (width <= 0.0f || height <= 0.0f)
    return;
  // Copied, so the stored icon stays in the unit square for later paints.
  auto path = icon;
  // Scaled first, then shifted. A 20 by 20 button gets a 12 by 12 icon placed at (4, 4).
  path.applyTransform(juce::AffineTransform::scale(width, height)
                          .translated(bounds.getX() + margin, bounds.getY() + margin));
  g.strokePath(path, juce::PathStrokeType(1.6f, juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded));
}

} // namespace norva::foundation::ui
