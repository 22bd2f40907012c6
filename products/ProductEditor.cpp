/*
 * Wraps the processor's generic PanelEditor in a vertically scrolling viewport. The window's size
 * is fixed from the panel's size at construction.
 */
#include "products/ProductEditor.h"

#include <algorithm>

namespace norva::products {

ProductEditor::ProductEditor(foundation::InternalPlugin& owner)
    : juce::AudioProcessorEditor(owner),
      panel(owner, owner.getParameterState(), owner.describePanel()) {
  setLookAndFeel(&lookAndFeel);
  // The false leaves ownership of the panel with this editor, where it is a member.
  viewport.setViewedComponent(&panel, false);
  viewport.setScrollBarsShown(true, false);
  addAndMakeVisible(viewport);
  if (juce::JUCEApplicationBase::isStandaloneApp())
    tooltips = std::make_unique<juce::TooltipWindow>(this, kTooltipDelayMs);

  // For a panel of 400 x 900, the window is 400 plus the scroll bar's thickness wide and 700 high.
  const bool scrolls = panel.getHeight() > maximumHeight;
  setSize(panel.getWidth() + (scrolls ? viewport.getScrollBarThickness() : 0),
          std::min(panel.getHeight(), maximumHeight));
}

ProductEditor::~ProductEditor() {
  // Detaches the look-and-feel before the member it points to is destroyed.
  setLookAndFeel(nullptr);
}

void ProductEditor::resized() {
  viewport.setBounds(getLocalBounds());
}

} // namespace norva::products
