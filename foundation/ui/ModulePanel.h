// The titled frame around one section of a panel.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace norva::foundation::ui {

// A rounded frame with its title in a 22-pixel strip at the top; children go into the
// content area below the strip.
class ModulePanel : public juce::Component, public juce::SettableTooltipClient {
public:
  // A frame titled `title`.
  explicit ModulePanel(juce::String title);
  ~ModulePanel() override;

  // The title.
  const juce::String& getTitleText() const noexcept { return title; }
  // The area for the section's content, in the frame's own coordinates (its children go
  // there): below the title strip, inset 8 at the sides and 4 above and below.
  juce::Rectangle<int> getContentArea() const;

  // Frame and title.
  void paint(juce::Graphics& g) override;

private:
  juce::String title;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModulePanel)
};

} // namespace norva::foundation::ui
