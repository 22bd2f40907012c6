// The editor of a product without one of its own: the generic panel of its parameters in the
// family's look, scrolled when it is taller than a small screen allows.
#pragma once

#include "plugins/InternalPlugin.h"
#include "plugins/ui/PanelEditor.h"
#include "plugins/ui/PluginLookAndFeel.h"

namespace norva::products {

// A window showing the processor's panel (describePanel) in a vertically scrolling viewport.
class ProductEditor : public juce::AudioProcessorEditor {
public:
  // Tallest window, in pixels: fits a 768-pixel screen below the standalone host's title and
  // option bars. A taller panel scrolls.
  static constexpr int maximumHeight = 700;

  // An editor for the processor, as wide as its panel and as high as the panel up to 700.
  explicit ProductEditor(plugins::InternalPlugin& owner);
  ~ProductEditor() override;

  // The viewport takes the whole area.
  void resized() override;

  // The panel inside.
  plugins::ui::PanelEditor& getPanel() noexcept { return panel; }
  // The viewport that scrolls the panel.
  juce::Viewport& getViewport() noexcept { return viewport; }

private:
  plugins::ui::PluginLookAndFeel lookAndFeel;
  plugins::ui::PanelEditor panel;
  juce::Viewport viewport;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ProductEditor)
};

} // namespace norva::products
