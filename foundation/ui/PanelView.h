// A control panel built from its description: one framed section per described section,
// its controls bound to the parameter tree, laid out in rows.
#pragma once

#include "foundation/ui/ModulePanel.h"
#include "foundation/ui/PanelDescription.h"
#include "foundation/ui/PanelLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace norva::foundation::ui {

// Builds every component of a description at once and binds parameter controls to `tree`.
// A parameter id the tree does not know shows "? id" and is counted as unresolved. The view
// never rebuilds: a new description needs a new view.
class PanelView : public juce::Component {
public:
  // One built control.
  struct BuiltControl {
    juce::String id;                            // the described id
    int32_t width = 0;                          // from widthFor
    std::unique_ptr<juce::Component> component; // none for an unknown kind
  };

  // One built section.
  struct BuiltSection {
    std::unique_ptr<ModulePanel> frame;      // titled with the section title
    std::vector<BuiltControl> controls;      // in described order
    std::unique_ptr<juce::Component> custom; // the custom component, if any
    int32_t customHeight = 220;              // height of the custom component's area
  };

  // A view of `description` bound to `tree` (which must outlive the view).
  PanelView(juce::AudioProcessorValueTreeState& tree, PanelDescription description);
  ~PanelView() override;

  // Preferred width from the layout.
  int getPreferredWidth() const;
  // Preferred height from the layout.
  int getPreferredHeight() const;
  // Controls built over all sections.
  size_t getNumControls() const noexcept;
  // Parameter controls whose id the tree does not know.
  int32_t getNumUnresolvedControls() const noexcept { return unresolvedCount; }
  // The component of the first control with exactly this id, or null.
  juce::Component* findControl(const juce::String& id) const;
  // The layout of the built sections (rectangles before the 8-pixel margin).
  PanelLayout planLayout() const;
  // The description the view was built from.
  const PanelDescription& getDescription() const noexcept { return description; }
  // The built sections.
  const std::vector<BuiltSection>& getSections() const noexcept { return sections; }

  // Places frames, then controls or the custom component in each frame's content area.
  void resized() override;
  // "No parameters." when there are no sections; nothing otherwise.
  void paint(juce::Graphics& g) override;

  // Width of a control's slot by the component's type: Choice 104 (wider for long choice
  // texts), Switch 64, Meter 52, Lcd or button 104, StatusText 312, Knob 72 (wider for a
  // caption that is too long even on two lines), anything else 72.
  static int32_t widthFor(const juce::Component* component);
  // Height of a control section.
  static int32_t sectionHeight() noexcept { return 124; }

private:
  std::unique_ptr<juce::Component> build(Control& control);

  juce::AudioProcessorValueTreeState& tree;
  PanelDescription description;
  std::vector<BuiltSection> sections;
  int32_t unresolvedCount = 0;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PanelView)
};

// Gives `text` as tooltip to the component and every component below it that takes one,
// depth-first, the component itself first.
void setTooltipRecursively(juce::Component& component, const juce::String& text);

} // namespace norva::foundation::ui
