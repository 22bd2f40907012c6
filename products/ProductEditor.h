// The editor of a product without one of its own: the generic panel of its parameters in the
// family's look, scrolled when it is taller than a small screen allows.
#pragma once

#include "foundation/InternalPlugin.h"
#include "foundation/ui/PanelEditor.h"
#include "foundation/ui/PluginLookAndFeel.h"

#include <memory>

namespace norva::products {

// A window showing the processor's panel (describePanel) in a vertically scrolling viewport.
class ProductEditor : public juce::AudioProcessorEditor {
public:
  // Tallest window, in pixels: fits a 768-pixel screen below the standalone host's title and
  // option bars. A taller panel scrolls.
  static constexpr int maximumHeight = 700;

  // Delay before a tooltip shows, in milliseconds.
  static constexpr int kTooltipDelayMs = 700;

  // An editor for the processor, as wide as its panel and as high as the panel up to 700.
  // In the standalone app it shows the controls' tooltips (a host shows its own or none).
  explicit ProductEditor(foundation::InternalPlugin& owner);
  ~ProductEditor() override;

  // The viewport takes the whole area.
  void resized() override;

  // The panel inside.
  foundation::ui::PanelEditor& getPanel() noexcept { return panel; }
  // The viewport that scrolls the panel.
  juce::Viewport& getViewport() noexcept { return viewport; }

private:
  foundation::ui::PluginLookAndFeel lookAndFeel;
  foundation::ui::PanelEditor panel;
  juce::Viewport viewport;
  std::unique_ptr<juce::TooltipWindow> tooltips; // only in the standalone app

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProductEditor)
};

} // namespace norva::products
