/*
 * Keeps a status line's display in step with its text source: the refresh clock calls poll ten
 * times a second while the line is on screen.
 */
#include "foundation/ui/StatusText.h"

#include <algorithm>

namespace norva::foundation::ui {
namespace {

// Polls per second.
constexpr int kRefreshRateHz = 10;
// Height of the display, in pixels.
constexpr int kDisplayHeight = 24;

} // namespace

StatusText::StatusText(std::function<juce::String()> textSource)
    : source(std::move(textSource)), clock(*this, kRefreshRateHz, [this] { poll(); }) {
  addAndMakeVisible(display);
  // Filled once here so the line shows text before the first refresh.
  if (source)
    display.setText(source());
}

StatusText::~StatusText() = default;

void StatusText::resized() {
  display.setBounds(
      getLocalBounds().withSizeKeepingCentre(std::max(0, getWidth() - 8), kDisplayHeight));
}

void StatusText::poll() {
  if (source)
    display.setText(source());
}

} // namespace norva::foundation::ui
