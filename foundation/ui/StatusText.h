// A one-line status display that polls its text.
#pragma once

#include "foundation/ui/Lcd.h"
#include "foundation/ui/RefreshClock.h"

#include <functional>

namespace norva::foundation::ui {

// A text display 24 pixels high, refreshed from a source ten times a second while on screen
// (on the window's refreshes); it repaints only when the text changes.
class StatusText : public juce::Component {
public:
  // A status line reading `source` (none: the line stays empty).
  explicit StatusText(std::function<juce::String()> source);
  ~StatusText() override;

  // The display.
  const Lcd& getDisplay() const noexcept { return display; }

  // Centres the display: 24 pixels high, 8 narrower than the status line.
  void resized() override;
  // Shows the source's current text.
  void poll();
  // What calls poll.
  RefreshClock& getRefreshClock() noexcept { return clock; }

private:
  std::function<juce::String()> source;
  Lcd display;
  RefreshClock clock;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StatusText)
};

} // namespace norva::foundation::ui
