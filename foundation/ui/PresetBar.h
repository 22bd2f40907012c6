// The one-line preset browser of an editor's header: the current preset's name (a menu of
// all presets), previous and next, and saving the sound under a typed name.
#pragma once

#include "foundation/presets/PresetManager.h"
#include "foundation/ui/IconButton.h"
#include "foundation/ui/RefreshClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace norva::foundation::ui {

// A thin view over a preset manager; it keeps no preset state beyond the name it shows.
class PresetBar : public juce::Component, public presets::PresetManager::Listener {
public:
  // The name field: a text editor that shows its hint whenever it is empty, also while it
  // has the focus (the framework's hint hides then, and the field is shown only with focus).
  class NameField : public juce::TextEditor {
  public:
    // The hint, drawn centred in the secondary text colour.
    void setHint(const juce::String& text);
    // The hint shown while empty.
    const juce::String& getHint() const noexcept { return hint; }
    // The hint over an empty field.
    void paintOverChildren(juce::Graphics& g) override;

  private:
    juce::String hint;
  };

  // Width of each of the three icon buttons, pixels.
  static constexpr int kButtonWidth = 26;
  // How often the bar looks for a name changed without notification (a restored state), Hz,
  // while it is on screen.
  static constexpr int kRefreshHz = 4;
  // Menu item id of "Open preset folder...".
  static constexpr int kOpenFolderItem = -2;

  // A bar over `manager`, which must outlive it.
  explicit PresetBar(presets::PresetManager& manager);
  ~PresetBar() override;

  // The manager's list or current preset changed.
  void presetChanged() override;
  // Tooltips and texts in the current language.
  void languageChanged();
  // Shows the manager's current name ("*" when the sound no longer matches the preset).
  void refresh();
  // Opens the menu of all presets, grouped, below the name button.
  void showMenu();
  // The menu showMenu opens.
  juce::PopupMenu buildMenu() const;
  // Carries out a menu choice: a preset id loads it, kOpenFolderItem opens the user folder.
  void menuChosen(int result);
  // Turns the name button into a field holding the current name, all selected.
  void beginSave();
  // Saves a user preset under the field's text and hides the field; a failure's message
  // shows on the name button. A factory preset's name is refused: the field stays open,
  // emptied, and its hint says why.
  void commitSave();
  // Hides the field without saving.
  void cancelSave();

  // The name field, visible only while saving.
  NameField& getNameEditor() noexcept { return nameEditor; }
  // The button showing the preset name.
  juce::TextButton& getNameButton() noexcept { return nameButton; }
  // The previous, next and save buttons.
  IconButton& getPreviousButton() noexcept { return previousButton; }
  IconButton& getNextButton() noexcept { return nextButton; }
  IconButton& getSaveButton() noexcept { return saveButton; }
  // The manager's name at the last refresh.
  const juce::String& getDisplayedName() const noexcept { return displayedName; }
  // Refreshes when the manager's name differs from the shown one, or the sound came to match
  // its preset or left it.
  void poll();
  // What calls poll.
  RefreshClock& getRefreshClock() noexcept { return clock; }

  // Buttons at the ends, the name in between.
  void resized() override;
  // Nothing: the children draw themselves.
  void paint(juce::Graphics& g) override;

private:
  presets::PresetManager& manager;
  IconButton previousButton, nextButton, saveButton;
  juce::TextButton nameButton;
  NameField nameEditor;
  juce::String displayedName;
  bool modified = false; // the shown name carries "*"
  RefreshClock clock;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetBar)
};

} // namespace norva::foundation::ui
