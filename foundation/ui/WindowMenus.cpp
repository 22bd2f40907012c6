/*
 * Opens popup menus and file choosers inside the top-level component of the control that asks for
 * them, so they take that window's look and feel.
 */
#include "foundation/ui/WindowMenus.h"

namespace norva::foundation::ui {

void showMenuInWindow(juce::PopupMenu menu, juce::Component& target,
                      std::function<void(int)> chosen) {
  auto* window = target.getTopLevelComponent();
  menu.setLookAndFeel(&target.getLookAndFeel());
  menu.showMenuAsync(
      juce::PopupMenu::Options().withTargetComponent(&target).withParentComponent(window),
      [safe = juce::Component::SafePointer<juce::Component>(&target),
       done = std::move(chosen)](int result) {
        if (safe != nullptr && done)
          done(result);
      });
}

std::unique_ptr<juce::FileChooser> makeWindowFileChooser(const juce::String& title,
                                                         const juce::File& start,
                                                         const juce::String& patterns,
                                                         juce::Component& from) {
  // The first false asks for the framework's own dialog rather than the desktop's.
  return std::make_unique<juce::FileChooser>(title, start, patterns, false, false,
                                             from.getTopLevelComponent());
}

} // namespace norva::foundation::ui
