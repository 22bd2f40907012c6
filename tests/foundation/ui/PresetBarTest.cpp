// The preset bar: its widths, the menu grouped by category, stepping, and saving under a typed
// name with its failures shown on the name button.
#include "foundation/ui/PresetBar.h"
#include "tests/foundation/TestSupport.h"
#include "tests/foundation/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace norva::foundation::ui {
namespace {

// One float parameter from -24 to 12 with default 0; the presets below differ from each other only
// in its value.
juce::AudioProcessorValueTreeState::ParameterLayout layout() {
  juce::AudioProcessorValueTreeState::ParameterLayout result;
  result.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"volume", 1}, "Volume", juce::NormalisableRange<float>(-24.0f, 12.0f),
      0.0f));
  return result;
}

// One menu entry as a person reads it.
struct Entry {
  juce::String text;
  int id = 0;
  bool enabled = false;
  bool ticked = false;
  bool header = false;
  bool separator = false;
  // The defaulted comparison checks all six fields member by member, so a whole menu is compared
  // in one assertion.
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> entriesOf(const juce::PopupMenu& menu) {
  std::vector<Entry> result;
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    result.push_back({item.text, item.itemID, item.isEnabled, item.isTicked, item.isSectionHeader,
                      item.isSeparator});
  }
  return result;
}

class PresetBarTest : public ::testing::Test {
protected:
  juce::ScopedJuceInitialiser_GUI gui;
  testing::ScratchFolder scratch;
  testing::TreeProcessor processor{layout()};
  // The manager is declared after the scratch folder and the processor whose folder and tree it
  // takes, so both exist when it is constructed.
  presets::PresetManager manager{processor.tree, scratch.child("presets")};

  // Captures the state at a given volume, then sets the volume back to 0, so each factory preset
  // holds its own value while the live sound returns to the default.
  juce::String stateWith(float volume) {
    processor.set("volume", volume);
    auto xml = manager.captureState();
    processor.set("volume", 0.0f);
    return xml;
  }
  // Three presets in two categories; menu ids are index + 1 in adding order, so load(1) is
  // "Bright" and menu id 3 is "Hall".
  void addFactoryPresets() {
    manager.addFactoryPreset("Studio", "Grand", stateWith(-3.0f));
    manager.addFactoryPreset("Bright", "Grand", stateWith(-6.0f));
    manager.addFactoryPreset("Hall", "Concert", stateWith(3.0f));
  }
};

TEST_F(PresetBarTest, ButtonWidthsShrinkFromTheNameWhenNarrow) {
  PresetBar bar(manager);
  // At 300 the three side buttons take 26 each and the name gets 300 - 3 x 26 - 8 = 214; as the
  // width falls the name goes first, then next, then save, and previous keeps what is left, 10 at
  // width 10.
  const struct {
    int width, previous, name, next, save;
  } cases[] = {
      {300, 26, 214, 26, 26}, // the name takes the rest less 8 pixels of gaps
      {60, 26, 0, 8, 26},     // the next button gets what the other two leave
      {40, 26, 0, 0, 14},
      {10, 10, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    bar.setBounds(0, 0, c.width, 26);
    EXPECT_EQ(bar.getPreviousButton().getWidth(), c.previous);
    EXPECT_EQ(bar.getNameButton().getWidth(), c.name);
    EXPECT_EQ(bar.getNextButton().getWidth(), c.next);
    EXPECT_EQ(bar.getSaveButton().getWidth(), c.save);
    // In every case the name editor occupies the name button's bounds, since the typed name takes
    // the button's place.
    EXPECT_EQ(bar.getNameEditor().getBounds(), bar.getNameButton().getBounds());
  }
  bar.setBounds(0, 0, 300, 26);
  // The gaps are 4 pixels after previous and before next: the name starts at 26 + 4 = 30, and next
  // ends where save begins, at 300 - 26 = 274.
  EXPECT_EQ(bar.getNameButton().getX(), 30);
  EXPECT_EQ(bar.getSaveButton().getRight(), 300);
  EXPECT_EQ(bar.getNextButton().getRight(), 274);
}

TEST_F(PresetBarTest, MenuGroupsPresetsByCategoryAndTicksTheCurrentOne) {
  addFactoryPresets();
  ASSERT_TRUE(manager.saveUserPreset("Mine"));
  ASSERT_TRUE(manager.load(1));
  PresetBar bar(manager);
  // Each category gets a header with id 0 followed by its presets, user presets come under "User"
  // after the factory ones, "Bright" is ticked as the loaded preset, and a separator precedes the
  // folder item.
  const std::vector<Entry> expected = {
      {"Grand", 0, true, false, true, false},
      {"Studio", 1, true, false, false, false},
      {"Bright", 2, true, true, false, false},
      {"Concert", 0, true, false, true, false},
      {"Hall", 3, true, false, false, false},
      {"User", 0, true, false, true, false},
      {"Mine", 4, true, false, false, false},
      {"", 0, true, false, false, true},
      {"Open preset folder...", PresetBar::kOpenFolderItem, true, false, false, false},
  };
  auto entries = entriesOf(bar.buildMenu());
  for (auto& entry : entries)
    if (entry.header || entry.separator)
      entry.enabled = true; // headers and separators carry no meaningful enabled flag
  EXPECT_EQ(entries, expected);

  // Menu id 3 loads the third preset and relabels the name button at once; 0, the id a dismissed
  // menu reports, changes nothing.
  bar.menuChosen(3);
  EXPECT_EQ(manager.getCurrentName(), "Hall");
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Hall");
  bar.menuChosen(0); // dismissed
  EXPECT_EQ(manager.getCurrentName(), "Hall");
}

TEST_F(PresetBarTest, WithoutPresetsTheMenuSaysSo) {
  PresetBar bar(manager);
  // With no presets at all the name button shows a placeholder, and the menu offers one disabled
  // entry with id -1 above the folder item.
  EXPECT_EQ(bar.getNameButton().getButtonText(), "(no preset)");
  const auto entries = entriesOf(bar.buildMenu());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "No presets yet");
  EXPECT_EQ(entries[0].id, -1);
  EXPECT_FALSE(entries[0].enabled);
  EXPECT_TRUE(entries[1].separator);
  EXPECT_EQ(entries[2].text, "Open preset folder...");
}

TEST_F(PresetBarTest, StepsThroughPresetsAndMarksAChangedSound) {
  addFactoryPresets();
  PresetBar bar(manager);
  // With nothing loaded, next goes to the first preset, and previous from there wraps round to the
  // last, "Hall".
  bar.getNextButton().triggerClick();
  testing::pumpMessages();
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Studio");
  bar.getPreviousButton().triggerClick();
  testing::pumpMessages();
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Hall");

  // A name no preset carries (a restored state) is picked up by the timer's look, with "*".
  processor.tree.state.setProperty(presets::PresetManager::presetNameProperty, "Elsewhere",
                                   nullptr);
  // Writing the tree property alone does not change the bar; the shown name follows only once
  // refresh is called.
  EXPECT_EQ(bar.getDisplayedName(), "Hall");
  bar.refresh();
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Elsewhere *");
}

TEST_F(PresetBarTest, SavingUnderATypedNameWritesTheUserFile) {
  addFactoryPresets();
  ASSERT_TRUE(manager.load(0));
  PresetBar bar(manager);
  bar.setBounds(0, 0, 300, 26);
  // beginSave opens the field over the name button with the current name fully selected, so typing
  // replaces it.
  bar.beginSave();
  EXPECT_TRUE(bar.getNameEditor().isVisible());
  EXPECT_EQ(bar.getNameEditor().getText(), "Studio");
  EXPECT_EQ(bar.getNameEditor().getHighlightedText(), "Studio");

  bar.getNameEditor().setText("Evening", false);
  bar.commitSave();
  EXPECT_FALSE(bar.getNameEditor().isVisible());
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Evening");
  // A user preset is written under the typed name with the .norvapreset extension in the manager's
  // user directory.
  EXPECT_TRUE(manager.getUserDirectory().getChildFile("Evening.norvapreset").existsAsFile());
}

TEST_F(PresetBarTest, AFailedSaveShowsItsMessageOnTheNameButton) {
  addFactoryPresets();
  ASSERT_TRUE(manager.load(2));
  PresetBar bar(manager);

  // An empty name.
  bar.beginSave();
  // Spaces alone count as no name: the field closes and the refusal is shown as the name button's
  // text, with nothing saved.
  bar.getNameEditor().setText("   ", false);
  bar.commitSave();
  EXPECT_FALSE(bar.getNameEditor().isVisible());
  EXPECT_EQ(bar.getNameButton().getButtonText(), "The preset needs a name");

  // A folder that cannot be made: a file stands where it should be.
  testing::ScratchFolder other;
  other.child("blocked").replaceWithText("not a folder");
  // This manager's folder lies under a path that is a file, so its user folder cannot be created;
  // it shares the processor's tree with the first manager.
  presets::PresetManager blocked(processor.tree, other.child("blocked").getChildFile("presets"));
  PresetBar blockedBar(blocked);
  blockedBar.beginSave();
  blockedBar.getNameEditor().setText("Lost", false);
  blockedBar.commitSave();
  EXPECT_TRUE(blockedBar.getNameButton().getButtonText().startsWith("Cannot create preset folder"))
      << blockedBar.getNameButton().getButtonText();

  // The message stays until the name changes.
  blockedBar.refresh();
  // The shared tree still names "Hall" from load(2); the blocked manager holds no preset of that
  // name, so the name is starred like a restored one.
  EXPECT_EQ(blockedBar.getNameButton().getButtonText(), "Hall *");
}

TEST_F(PresetBarTest, EscapeKeepsThePreviousName) {
  addFactoryPresets();
  ASSERT_TRUE(manager.load(1));
  PresetBar bar(manager);
  bar.beginSave();
  bar.getNameEditor().setText("Something else", false);
  bar.getNameEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
  testing::pumpMessages(); // the editor reports the key through a posted message
  EXPECT_FALSE(bar.getNameEditor().isVisible());
  // Escape leaves the loaded name in place and saves nothing: the three factory presets are all
  // there is.
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Bright");
  EXPECT_EQ(manager.getPresets().size(), 3u);
}

TEST_F(PresetBarTest, AFactoryPresetsNameIsRefusedAndTheFieldSaysWhy) {
  addFactoryPresets();
  ASSERT_TRUE(manager.load(0));
  processor.set("volume", 5.0f);
  PresetBar bar(manager);
  bar.setBounds(0, 0, 300, 26);
  // Factory names are refused whatever their case and surrounding spaces; each attempt reopens the
  // field with beginSave first.
  for (const char* name : {"Studio", "studio", "  Hall  ", "BRIGHT"}) {
    SCOPED_TRACE(name);
    bar.beginSave();
    bar.getNameEditor().setText(name, false);
    bar.commitSave();
    EXPECT_TRUE(bar.getNameEditor().isVisible()) << "the field stays open";
    // A refused name is cleared from the field and the reason moves into its hint, while nothing
    // is written and the loaded preset stays current.
    EXPECT_TRUE(bar.getNameEditor().isEmpty());
    EXPECT_TRUE(bar.getNameEditor().getHint().contains("is a factory preset"))
        << bar.getNameEditor().getHint();
    EXPECT_FALSE(manager.getUserDirectory().exists());
    EXPECT_EQ(manager.getPresets().size(), 3u) << "no second preset of the name";
    EXPECT_EQ(manager.getCurrentName(), "Studio");
  }
  // Another name is saved, and the hint is back to its own.
  bar.getNameEditor().setText("Studio at night", false);
  bar.commitSave();
  EXPECT_FALSE(bar.getNameEditor().isVisible());
  // A successful save restores the field's usual hint, so a refusal's message does not outlive it.
  EXPECT_EQ(bar.getNameEditor().getHint(), "Preset name");
  EXPECT_EQ(manager.getCurrentName(), "Studio at night");
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Studio at night");
}

TEST_F(PresetBarTest, TheStarMarksASoundThatNoLongerMatchesItsPresetByValue) {
  addFactoryPresets();
  ASSERT_TRUE(manager.load(1)); // "Bright": -6 dB
  PresetBar bar(manager);
  const struct {
    float volume;
    const char* shown;
  } steps[] = {{-6.0f, "Bright"}, {-5.0f, "Bright *"}, {-6.0f, "Bright"}, {3.0f, "Bright *"}};
  for (const auto& step : steps) {
    processor.set("volume", step.volume);
    bar.poll();
    EXPECT_EQ(bar.getNameButton().getButtonText(), step.shown) << step.volume;
  }
  // A user preset is compared by the values in its file.
  processor.set("volume", 1.5f);
  // Saving at 1.5 makes "Mine" current without a star; moving to 1.0 stars it, so a user preset is
  // compared against the values saved in its file.
  ASSERT_TRUE(manager.saveUserPreset("Mine"));
  bar.poll();
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Mine");
  processor.set("volume", 1.0f);
  bar.poll();
  EXPECT_EQ(bar.getNameButton().getButtonText(), "Mine *");
}

TEST_F(PresetBarTest, TheEmptyNameFieldShowsItsHintAndSelectionStandsOut) {
  addFactoryPresets();
  PresetBar bar(manager);
  // The stage gives the bar the family's look and feel, so the hint and highlight colours measured
  // below are the themed ones.
  testing::Stage stage(bar, 300, 26);
  bar.beginSave();
  bar.getNameEditor().clear();
  const auto image = stage.snapshot("preset-name-hint", 1.0f);
  const auto field = bar.getNameEditor().getBounds();
  EXPECT_GT(testing::countPixels(image, theme::textSecondary, field), 10) << "the hint is drawn";

  // Selected text: the highlight over the field differs clearly from the field.
  const auto highlight = bar.getNameEditor().findColour(juce::TextEditor::highlightColourId);
  // The highlight may be translucent, so it is laid over the field colour before comparing; the
  // difference summed over red, green and blue must exceed 150 out of a possible 765.
  const auto over = theme::backgroundInput.overlaidWith(highlight);
  const int difference = std::abs(over.getRed() - theme::backgroundInput.getRed()) +
                         std::abs(over.getGreen() - theme::backgroundInput.getGreen()) +
                         std::abs(over.getBlue() - theme::backgroundInput.getBlue());
  EXPECT_GT(difference, 150) << highlight.toDisplayString(true).toStdString();
  stage.removeChildComponent(&bar);
}

TEST_F(PresetBarTest, TheMenuOpensInsideTheWindowInItsColours) {
  // The framework places a menu on a display, even one inside a window.
  if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    GTEST_SKIP() << "needs a display (run under Xvfb)";
  addFactoryPresets();
  PresetBar bar(manager);
  juce::Component window;
  window.setBounds(0, 0, 400, 300);
  testing::Stage stage(bar, 300, 26);
  window.addAndMakeVisible(stage);
  bar.showMenu();
  testing::pumpMessages();
  juce::Component* menu = nullptr;
  // The menu is expected as a child of the window beside the stage, so whichever other child is
  // found there is taken as the menu.
  for (auto* child : window.getChildren())
    if (child != &stage)
      menu = child;
  ASSERT_NE(menu, nullptr) << "the menu is a part of the window, not of the desktop";
  EXPECT_EQ(menu->findColour(juce::PopupMenu::backgroundColourId), theme::backgroundElevated);
  const auto image = window.createComponentSnapshot(window.getLocalBounds());
  testing::keepImage(image, "preset-menu");
  EXPECT_GT(testing::countPixels(image, theme::backgroundElevated), 500);
  EXPECT_EQ(testing::countPixels(image, juce::Colour(0xff323e44)), 0) << "no default colours";
  // All menus are closed and the messages this posts are run before the window and stage go out of
  // scope.
  juce::PopupMenu::dismissAllActiveMenus();
  testing::pumpMessages();
  window.removeChildComponent(&stage);
}

} // namespace
} // namespace norva::foundation::ui
