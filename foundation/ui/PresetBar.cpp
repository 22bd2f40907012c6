/*
 * A header bar over a preset manager. Previous and next step through the manager's presets, the
 * name button opens a grouped menu of them, and the save button lays a name field over the name
 * button. The shown name is refreshed on the manager's listener call and by a clock that calls
 * poll. Enter in the field saves, while Escape or losing the focus cancels.
 */
#include "foundation/ui/PresetBar.h"

#include "foundation/ui/Theme.h"
#include "foundation/ui/WindowMenus.h"

#include <algorithm>

namespace norva::foundation::ui {
namespace {

// A floppy disk: the body with its label and shutter.
juce::Path diskIcon() {
  juce::Path path;
  path.addRoundedRectangle(0.15f, 0.15f, 0.7f, 0.7f, 0.08f);
  path.addRectangle(0.3f, 0.15f, 0.4f, 0.25f);
  path.addRectangle(0.3f, 0.6f, 0.4f, 0.25f);
  return path;
}

} // namespace

// The clock is the last member, so it is built after everything poll reads and destroyed before
// any of it.
PresetBar::PresetBar(presets::PresetManager& presetManager)
    : manager(presetManager), previousButton(chevron(0.65f, 0.3f), {}, false),
      nextButton(chevron(0.35f, 0.7f), {}, false), saveButton(diskIcon(), {}, false),
      clock(*this, kRefreshHz, [this] { poll(); }) {
  // The bar does not update here; the name changes through presetChanged or the next poll.
  previousButton.onClick = [this] { (void)manager.loadPrevious(); };
  nextButton.onClick = [this] { (void)manager.loadNext(); };
  saveButton.onClick = [this] { beginSave(); };
  nameButton.onClick = [this] { showMenu(); };

  nameEditor.setJustification(juce::Justification::centred);
  nameEditor.onReturnKey = [this] { commitSave(); };
  nameEditor.onEscapeKey = [this] { cancelSave(); };
  nameEditor.onFocusLost = [this] { cancelSave(); };

  addAndMakeVisible(previousButton);
  addAndMakeVisible(nameButton);
  addAndMakeVisible(nextButton);
  addAndMakeVisible(saveButton);
  // The field is added hidden and shows only from beginSave.
  addChildComponent(nameEditor);

  manager.addListener(this);
  // This sets the tooltips and also the first shown name, through refresh.
  languageChanged();
}

PresetBar::~PresetBar() {
  manager.removeListener(this);
}

void PresetBar::languageChanged() {
  previousButton.setTooltip(juce::translate("Previous preset"));
  nextButton.setTooltip(juce::translate("Next preset"));
  saveButton.setTooltip(juce::translate("Save as your own preset (enter a name, then Enter)"));
  nameButton.setTooltip(juce::translate("Choose preset"));
  nameEditor.setHint(juce::translate("Preset name"));
  refresh();
}

void PresetBar::presetChanged() {
  refresh();
}

void PresetBar::poll() {
  // `modified` holds the opposite of "matches" at the last refresh, so equality means the state
  // flipped: shown with "*" and matching now gives true == true, and the bar refreshes.
  if (manager.getCurrentName() != displayedName || manager.currentPresetMatches() == modified)
    refresh();
}

void PresetBar::refresh() {
  displayedName = manager.getCurrentName();
  modified = !manager.currentPresetMatches();
  if (displayedName.isEmpty())
    nameButton.setButtonText(juce::translate("(no preset)"));
  else
    nameButton.setButtonText(displayedName + (modified ? " *" : ""));
}

juce::PopupMenu PresetBar::buildMenu() const {
  juce::PopupMenu menu;
  const auto& presets = manager.getPresets();
  const int current = manager.getCurrentIndex();
  juce::String group;
  // A header is added whenever the category differs from the previous entry's. Categories A, A, B
  // give headers A and B, but A, B, A gives A twice. A leading empty category gets no header.
  for (size_t j = 0; j < presets.size(); ++j) {
    const auto& preset = presets[j];
    if (preset.category != group) {
      group = preset.category;
      menu.addSectionHeader(juce::translate(group));
    }
    const int index = static_cast<int>(j);
    // Ids are index + 1 because 0 is the result of a dismissed menu.
    menu.addItem(index + 1, preset.name, true, index == current);
  }
  if (presets.empty())
    menu.addItem(-1, juce::translate("No presets yet"), false, false);
  menu.addSeparator();
  menu.addItem(kOpenFolderItem, juce::translate("Open preset folder..."));
  return menu;
}

void PresetBar::showMenu() {
  showMenuInWindow(buildMenu(), nameButton, [this](int result) { menuChosen(result); });
}

void PresetBar::menuChosen(int result) {
  // Dismissal (0) and the disabled "No presets yet" item (-1) do nothing.
  if (result > 0) {
    (void)manager.load(result - 1);
  } else if (result == kOpenFolderItem) {
    const auto& folder = manager.getUserDirectory();
    // The folder is created if missing and opened only if it exists afterwards.
    if (folder.createDirectory())
      folder.startAsProcess();
  }
}

void PresetBar::beginSave() {
  // All of the text is selected, so typing replaces the current name.
  nameEditor.setText(manager.getCurrentName(), juce::dontSendNotification);
  nameEditor.setVisible(true);
  nameEditor.grabKeyboardFocus();
  nameEditor.selectAll();
}

void PresetBar::commitSave() {
  const auto name = nameEditor.getText();
  if (manager.isFactoryName(name)) {
    // Its error message becomes the hint, and emptying the field makes that hint show while the
    // field stays open.
    const auto refused = manager.saveUserPreset(name);
    nameEditor.setHint(refused ? juce::translate("Preset name") : refused.error().message);
    nameEditor.clear();
    return;
  }
  nameEditor.setVisible(false);
  nameEditor.setHint(juce::translate("Preset name"));
  const auto saved = manager.saveUserPreset(name);
  // The message stays on the button until the next refresh replaces it.
  if (!saved)
    nameButton.setButtonText(saved.error().message);
}

void PresetBar::cancelSave() {
  nameEditor.setVisible(false);
  nameEditor.setHint(juce::translate("Preset name"));
}

void PresetBar::NameField::setHint(const juce::String& text) {
  hint = text;
  repaint();
}

void PresetBar::NameField::paintOverChildren(juce::Graphics& g) {
  juce::TextEditor::paintOverChildren(g);
  // The hint appears only over an empty field.
  if (hint.isEmpty() || !isEmpty())
    return;
  g.setColour(theme::textSecondary);
  g.setFont(getFont());
  g.drawFittedText(hint, getLocalBounds().reduced(4, 0), juce::Justification::centred, 1, 0.8f);
}

void PresetBar::resized() {
  auto area = getLocalBounds();
  // At width 300: previous 0-26, save 274-300, next 248-274, and the name 214 wide at 30, with a
  // 4-pixel gap on each side. A bar narrower than the buttons shrinks the last ones first, down to
  // zero.
  const int previousWidth = std::min(area.getWidth(), kButtonWidth);
  previousButton.setBounds(area.removeFromLeft(previousWidth));
  const int saveWidth = std::min(area.getWidth(), kButtonWidth);
  saveButton.setBounds(area.removeFromRight(saveWidth));
  const int nextWidth = std::min(area.getWidth(), kButtonWidth);
  nextButton.setBounds(area.removeFromRight(nextWidth));
  const int nameWidth = std::max(0, getWidth() - previousWidth - saveWidth - nextWidth - 8);
  nameButton.setBounds(previousButton.getRight() + 4, 0, nameWidth, getHeight());
  nameEditor.setBounds(nameButton.getBounds());
}

void PresetBar::paint(juce::Graphics&) {}

} // namespace norva::foundation::ui
