/*
 * Builds the editor window. It installs its own look and feel, makes the PanelView from the
 * description, and sizes the window to the view's preferred size plus the header. resized gives
 * the view everything below the header. paint fills the background, the header strip, its bottom
 * border line and the title.
 */
#include "foundation/ui/PanelEditor.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"

#include <algorithm>

namespace norva::foundation::ui {

PanelEditor::PanelEditor(juce::AudioProcessor& owner, juce::AudioProcessorValueTreeState& tree,
                         PanelDescription description)
    : juce::AudioProcessorEditor(owner), title(description.name) {
  // Set before the view is built and added, so the controls pick up this look and feel once they
  // are placed.
  setLookAndFeel(&lookAndFeel);
  view = std::make_unique<PanelView>(tree, std::move(description));
  addAndMakeVisible(*view);
  setSize(view->getPreferredWidth(), view->getPreferredHeight() + kHeaderHeight);
}

PanelEditor::~PanelEditor() {
  // Detached before the look-and-feel member is destroyed, so the editor never refers to a deleted
  // one.
  setLookAndFeel(nullptr);
}

void PanelEditor::resized() {
  auto area = getLocalBounds();
  area.removeFromTop(std::min(area.getHeight(), kHeaderHeight));
  view->setBounds(area);
}

void PanelEditor::paint(juce::Graphics& g) {
  g.fillAll(theme::backgroundBase);

  const auto header = getLocalBounds().withHeight(std::min(getHeight(), kHeaderHeight));
  g.setColour(theme::backgroundPanel);
  g.fillRect(header);
  g.setColour(theme::borderSubtle);
  // A 1-pixel line along the bottom edge of the header.
  g.fillRect(0, header.getBottom() - 1, getWidth(), 1);

  g.setColour(theme::textPrimary);
  g.setFont(compat::font(14.0f, true));
  // Inset 16 at each side.
  g.drawFittedText(title, header.reduced(16, 0).withWidth(std::max(0, getWidth() - 32)),
                   juce::Justification::centredLeft, 1);
}

} // namespace norva::foundation::ui
