// The generic editor window of a processor: a titled header above its panel, in the
// family's look.
#pragma once

#include "foundation/ui/PanelView.h"
#include "foundation/ui/PluginLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace norva::foundation::ui {

// A 32-pixel header with the panel's name above one PanelView, sized to the view's
// preferred size. It installs its own PluginLookAndFeel.
class PanelEditor : public juce::AudioProcessorEditor {
public:
  // Height of the title header, in pixels.
  static constexpr int kHeaderHeight = 32;

  // An editor of `owner` showing `description`, bound to `tree`.
  PanelEditor(juce::AudioProcessor& owner, juce::AudioProcessorValueTreeState& tree,
              PanelDescription description);
  ~PanelEditor() override;

  // Controls built by the view.
  size_t getNumControls() const noexcept { return view->getNumControls(); }
  // Controls whose parameter id the tree does not know.
  int32_t getNumUnresolvedControls() const noexcept { return view->getNumUnresolvedControls(); }
  // The component of the first control with this id, or null.
  juce::Component* findControl(const juce::String& id) const { return view->findControl(id); }
  // The panel view.
  PanelView& getView() noexcept { return *view; }
  // The title shown in the header.
  const juce::String& getTitleText() const noexcept { return title; }

  // The view takes everything below the header.
  void resized() override;
  // Background, header strip and title.
  void paint(juce::Graphics& g) override;

private:
  juce::String title;
  PluginLookAndFeel lookAndFeel;
  std::unique_ptr<PanelView> view;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PanelEditor)
};

} // namespace norva::foundation::ui
