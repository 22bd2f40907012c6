// Popup menus and file choosers opened from a window's controls, drawn in the window's look.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace norva::foundation::ui {

// Shows `menu` below `target`, inside the target's top-level component and in its look and
// feel (a menu on the desktop would take the framework's default colours); `chosen` gets the
// result (0: dismissed) unless the target is gone by then.
void showMenuInWindow(juce::PopupMenu menu, juce::Component& target,
                      std::function<void(int)> chosen);

// A file chooser drawn by the framework inside `from`'s top-level component, in its look and
// feel, rather than a dialog of the desktop in the default colours.
std::unique_ptr<juce::FileChooser> makeWindowFileChooser(const juce::String& title,
                                                         const juce::File& start,
                                                         const juce::String& patterns,
                                                         juce::Component& from);

} // namespace norva::foundation::ui
