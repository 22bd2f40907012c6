/*
 * Shows one text in a filled, outlined rounded field. setText ignores an equal text, so repeated
 * updates with the same value cause no repaint.
 */
#include "foundation/ui/Lcd.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"

#include <algorithm>

namespace norva::foundation::ui {

Lcd::Lcd(juce::String initialText) : text(std::move(initialText)) {}

Lcd::~Lcd() = default;

void Lcd::setText(const juce::String& newText) {
  if (newText == text)
    return;
  text = newText;
  repaint();
}

void Lcd::paint(juce::Graphics& g) {
  const auto bounds = getLocalBounds();
  // The half-pixel inset keeps the 1-pixel outline inside the bounds.
  const auto field = bounds.toFloat().reduced(0.5f);
  g.setColour(theme::backgroundInput);
  g.fillRoundedRectangle(field, 4.0f);
  g.setColour(theme::borderSubtle);
  g.drawRoundedRectangle(field, 4.0f, 1.0f);

  g.setColour(theme::textPrimary);
  g.setFont(compat::monospacedFont(13.0f));
  // 4 pixels of room at each side. The text may wrap onto at most two lines; drawFittedText
  // squeezes or truncates anything beyond that.
  g.drawFittedText(text, bounds.reduced(4, 0), juce::Justification::centred, 2);
}

} // namespace norva::foundation::ui
