/*
 * Paints a section's rounded frame with its bold title in the top strip. It also reports the area
 * below that strip, where the owner places the section's children.
 */
#include "foundation/ui/ModulePanel.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"

#include <algorithm>

namespace norva::foundation::ui {
namespace {

// Height of the title strip, in pixels.
constexpr int kTitleHeight = 22;

} // namespace

ModulePanel::ModulePanel(juce::String titleText) : title(std::move(titleText)) {}

ModulePanel::~ModulePanel() = default;

juce::Rectangle<int> ModulePanel::getContentArea() const {
  // Each size is clamped at zero. A frame 100 high gives content at y = 26 that is 70 high; a
  // frame 10 wide or 25 high gets zero width or height.
  return {8, kTitleHeight + 4, std::max(0, getWidth() - 16),
          std::max(0, std::max(0, getHeight() - kTitleHeight) - 8)};
}

void ModulePanel::paint(juce::Graphics& g) {
  const auto frame = getLocalBounds().toFloat().reduced(0.5f);
  g.setColour(theme::backgroundPanel);
  g.fillRoundedRectangle(frame, 4.0f);
  g.setColour(theme::borderSubtle);
  g.drawRoundedRectangle(frame, 4.0f, 1.0f);

  g.setColour(theme::textSecondary);
  g.setFont(compat::font(12.0f, true));
  // The title is clipped to the strip and to one line, and inset 8 to line up with the content
  // area.
  g.drawFittedText(title, 8, 0, std::max(0, getWidth() - 16), std::min(getHeight(), kTitleHeight),
                   juce::Justification::centredLeft, 1);
}

} // namespace norva::foundation::ui
