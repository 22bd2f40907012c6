// A small button that strokes an icon path, for toolbars and headers.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace norva::foundation::ui {

// A button drawn as an outlined icon: accent when toggled on, dimmed when disabled, on an
// elevated backdrop while the pointer is over it or it is held down.
class IconButton : public juce::Button {
public:
  // A button showing `icon` (drawn in the unit square), named and tooltipped `tooltip`;
  // clicking toggles it when `togglesOnClick`.
  IconButton(juce::Path icon, const juce::String& tooltip, bool togglesOnClick);
  ~IconButton() override;

  // The icon, scaled into the button with a margin of a fifth of its width.
  void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
  juce::Path icon;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IconButton)
};

// An open chevron icon in the unit square: from x = `fromX` at the top and bottom to its tip at
// x = `tipX` in the middle (a tip left of `fromX` points left).
juce::Path chevron(float fromX, float tipX);

} // namespace norva::foundation::ui
