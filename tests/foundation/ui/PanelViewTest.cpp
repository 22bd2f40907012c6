// A panel built from its description: the component each control becomes, the ids that
// cannot be resolved, tooltips, geometry, and the editor window around it.
#include "foundation/ui/Choice.h"
#include "foundation/ui/Knob.h"
#include "foundation/ui/Lcd.h"
#include "foundation/ui/Meter.h"
#include "foundation/ui/PanelEditor.h"
#include "foundation/ui/StatusText.h"
#include "foundation/ui/Switch.h"
#include "tests/foundation/TestPlugin.h"
#include "tests/foundation/TestSupport.h"
#include "tests/foundation/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace norva::foundation::ui {
namespace {

using Rect = juce::Rectangle<int>;

// Three parameters, one float, one choice of three and one bool, so the ids "warmth", "lid" and
// "comp" resolve to a Knob, a Choice and a Switch in the tests below; any other id stays
// unresolved.
juce::AudioProcessorValueTreeState::ParameterLayout viewLayout() {
  juce::AudioProcessorValueTreeState::ParameterLayout layout;
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"warmth", 1}, "Warmth", juce::NormalisableRange<float>(0, 1), 0.5f));
  layout.add(std::make_unique<juce::AudioParameterChoice>(
      juce::ParameterID{"lid", 1}, "Lid", juce::StringArray{"Closed", "Half open", "Open"}, 2));
  layout.add(
      std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"comp", 1}, "Comp", false));
  return layout;
}

// A parameter control refers to its parameter only by id; the view looks that id up in the tree,
// so a wrong id becomes an unresolved control instead of a failure.
Control parameter(const char* id, const char* displayName = "", const char* tooltip = "") {
  Control control;
  control.kind = ControlKind::parameter;
  control.id = id;
  control.displayName = displayName;
  control.tooltip = tooltip;
  return control;
}

// A control of any other kind gets no id here, so callers that look it up by id set one
// afterwards.
Control ofKind(ControlKind kind, const char* displayName = "") {
  Control control;
  control.kind = kind;
  control.displayName = displayName;
  return control;
}

// The GUI initialiser is declared before the processor, so it is constructed first and destroyed
// last, around every component the tests make.
class PanelViewTest : public ::testing::Test {
protected:
  juce::ScopedJuceInitialiser_GUI gui;
  testing::TreeProcessor processor{viewLayout()};
};

TEST_F(PanelViewTest, EachKindBecomesItsComponentWithItsWidth) {
  int clicks = 0;
  PanelDescription description;
  Section section;
  section.title = "All";
  // One control of each kind in a single section, plus a kind value the view has no case for and a
  // parameter id the tree lacks; the assertions below address the built controls by these
  // positions.
  section.controls = {parameter("warmth"),
                      parameter("lid"),
                      parameter("comp"),
                      ofKind(ControlKind::levelMeter, "Out"),
                      ofKind(ControlKind::reductionMeter, "GR"),
                      ofKind(ControlKind::text, "Hello"),
                      ofKind(ControlKind::button, "Press"),
                      ofKind(ControlKind::status),
                      ofKind(static_cast<ControlKind>(9)),
                      parameter("nope")};
  // Index 6 is the button; counting through a captured reference shows that the built button calls
  // the description's callback.
  section.controls[6].onClick = [&] { ++clicks; };
  // Index 8, the unknown kind, carries an id, yet the view is expected to build no component for
  // it while still keeping its slot and width.
  section.controls[8].id = "future";
  description.sections.push_back(std::move(section));
  PanelView view(processor.tree, std::move(description));

  const auto& built = view.getSections().at(0).controls;
  // All ten descriptions keep a built entry, including the unknown kind and the unresolved id, so
  // positions in the description and in the view stay aligned.
  ASSERT_EQ(built.size(), 10u);
  EXPECT_EQ(view.getNumControls(), 10u);
  EXPECT_NE(dynamic_cast<Knob*>(built[0].component.get()), nullptr);
  EXPECT_NE(dynamic_cast<Choice*>(built[1].component.get()), nullptr);
  EXPECT_NE(dynamic_cast<Switch*>(built[2].component.get()), nullptr);
  auto* level = dynamic_cast<Meter*>(built[3].component.get());
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->getStyle(), Meter::Style::level);
  EXPECT_EQ(level->getTooltip(), "Out");
  EXPECT_EQ(dynamic_cast<Meter*>(built[4].component.get())->getStyle(), Meter::Style::reduction);
  EXPECT_EQ(dynamic_cast<Lcd*>(built[5].component.get())->getText(), "Hello");
  auto* button = dynamic_cast<juce::TextButton*>(built[6].component.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->getButtonText(), "Press");
  button->onClick();
  EXPECT_EQ(clicks, 1);
  EXPECT_NE(dynamic_cast<StatusText*>(built[7].component.get()), nullptr);
  EXPECT_EQ(built[8].component, nullptr) << "a kind this version does not know";

  std::vector<int32_t> widths;
  for (const auto& control : built)
    widths.push_back(control.width);
  // Widths by kind: knob 72, choice 104, switch 64, each meter 52, text and button 104, status
  // 312; the unknown kind falls back to 72, and the unresolved "nope" takes 104, the width of the
  // text display it becomes.
  EXPECT_EQ(widths, (std::vector<int32_t>{72, 104, 64, 52, 52, 104, 104, 312, 72, 104}));
}

TEST_F(PanelViewTest, UnknownParameterIdShowsItselfAndIsCountedUnresolved) {
  PanelDescription description;
  Section section;
  // "Warmth" differs from the real id only in case, so it and "volume" make two unresolved
  // controls while "warmth" resolves.
  section.controls = {parameter("warmth"), parameter("volume"), parameter("Warmth")};
  description.sections.push_back(std::move(section));
  PanelView view(processor.tree, std::move(description));

  EXPECT_EQ(view.getNumUnresolvedControls(), 2) << "ids are case-sensitive";
  auto* display = dynamic_cast<Lcd*>(view.findControl("volume"));
  ASSERT_NE(display, nullptr);
  // An unresolved control becomes a text display of its own id behind a question mark, so the
  // missing id is visible on the panel.
  EXPECT_EQ(display->getText(), "? volume");
  EXPECT_EQ(view.getSections()[0].controls[1].width, 104);
}

TEST_F(PanelViewTest, FindControlReturnsTheFirstMatchOrNothing) {
  PanelDescription description;
  // Two sections each hold a text control with the id "same"; the search goes section by section,
  // so the one in the first section is returned.
  for (int i = 0; i < 2; ++i) {
    Section section;
    section.controls = {ofKind(ControlKind::text, i == 0 ? "first" : "second")};
    section.controls[0].id = "same";
    description.sections.push_back(std::move(section));
  }
  PanelView view(processor.tree, std::move(description));
  EXPECT_EQ(dynamic_cast<Lcd*>(view.findControl("same"))->getText(), "first");
  EXPECT_EQ(view.findControl("other"), nullptr);
  EXPECT_EQ(view.findControl(""), nullptr);
}

TEST_F(PanelViewTest, DisplayNameRenamesKnobsOnlyAndTooltipsReachEveryPart) {
  PanelDescription description;
  Section section;
  section.controls = {parameter("warmth", "Heat", "T"), parameter("lid", "Cover", "Opens it"),
                      parameter("comp", "", "")};
  description.sections.push_back(std::move(section));
  PanelView view(processor.tree, std::move(description));

  auto* knob = dynamic_cast<Knob*>(view.findControl("warmth"));
  ASSERT_NE(knob, nullptr);
  EXPECT_EQ(knob->getLabel().getText(), "Heat");
  // The slider's tooltip starts with the parameter's own name, not the display name "Heat", joined
  // to the description tooltip by a colon.
  EXPECT_EQ(knob->getSlider().getTooltip(), "Warmth: T");
  // The slider's value box is a tooltip client below the knob too.
  int clients = 0;
  // A std::function rather than a plain lambda, so the visitor can call itself on each child and
  // walk the knob's whole subtree.
  std::function<void(juce::Component&)> visit = [&](juce::Component& component) {
    if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(&component)) {
      ++clients;
      EXPECT_EQ(client->getTooltip(), "Warmth: T");
    }
    for (auto* child : component.getChildren())
      visit(*child);
  };
  visit(*knob);
  EXPECT_GE(clients, 3); // label, slider, value box

  auto* choice = dynamic_cast<Choice*>(view.findControl("lid"));
  EXPECT_EQ(choice->getLabel().getText(), "Lid") << "choices keep the parameter's name";
  EXPECT_EQ(choice->getComboBox().getTooltip(), "Lid: Opens it");

  // No description tooltip: the switch keeps its own.
  auto* toggle = dynamic_cast<Switch*>(view.findControl("comp"));
  EXPECT_EQ(toggle->getButton().getTooltip(), "Comp on/off");
}

TEST_F(PanelViewTest, ResizedPlacesFramesControlsButtonsAndCustomComponents) {
  PanelDescription description;
  Section controlsSection;
  controlsSection.title = "Controls";
  // A plain section of knob, button and choice, then a section whose custom component of fixed
  // height takes the place of its controls in the layout.
  controlsSection.controls = {parameter("warmth"), ofKind(ControlKind::button, "Go"),
                              parameter("lid")};
  description.sections.push_back(std::move(controlsSection));
  Section customSection;
  customSection.title = "Picture";
  customSection.customHeight = 100;
  customSection.customComponent = [] { return std::make_unique<juce::Component>(); };
  customSection.controls = {parameter("comp")};
  description.sections.push_back(std::move(customSection));

  PanelView view(processor.tree, std::move(description));
  view.setSize(view.getPreferredWidth(), view.getPreferredHeight());
  EXPECT_EQ(view.getPreferredWidth(), 616);
  // Sections stack with 8-pixel margins: 8 + 124 + 8 + 130 + 8 = 278; the custom section is the
  // 22-pixel title and 4 above, 100 of custom height and 4 below, 130 in all.
  EXPECT_EQ(view.getPreferredHeight(), 8 + 124 + 8 + 130 + 8);

  const auto& sections = view.getSections();
  // Frame width 296 is the three slots laid end to end, 72 + 104 + 104 = 280, plus 8 on each side;
  // the height 124 is the 22-pixel title and 4 + 94 + 4 of content.
  EXPECT_EQ(sections[0].frame->getBounds(), Rect(8, 8, 296, 124));
  EXPECT_EQ(sections[0].frame->getTitleText(), "Controls");
  EXPECT_EQ(sections[1].frame->getBounds(), Rect(8, 140, 600, 130));
  EXPECT_EQ(sections[0].frame->getParentComponent(), &view);

  // Inside the frame: below the 22-pixel title, inset 8 and 4; a button is 26 high, centred,
  // inset 4 at its sides.
  const auto& built = sections[0].controls;
  EXPECT_EQ(built[0].component->getBounds(), Rect(8, 26, 72, 94));
  // The button's slot runs from x 80 to 184; inset 4 at each side it is 96 wide at 84, and centred
  // in the 94-pixel content from y 26 it sits at 26 + (94 - 26) / 2 = 60.
  EXPECT_EQ(built[1].component->getBounds(), Rect(84, 60, 96, 26));
  EXPECT_EQ(built[2].component->getBounds(), Rect(184, 26, 104, 94));
  EXPECT_EQ(built[0].component->getParentComponent(), sections[0].frame.get());

  EXPECT_EQ(sections[1].custom->getBounds(), Rect(8, 26, 584, 100));
  EXPECT_TRUE(sections[1].custom->isVisible());
  // Controls of a custom section are built but never placed.
  EXPECT_NE(sections[1].controls[0].component, nullptr);
  // A component that is never placed keeps the empty bounds it was created with, which is how the
  // test tells it was skipped.
  EXPECT_TRUE(sections[1].controls[0].component->getBounds().isEmpty());
}

TEST_F(PanelViewTest, SectionFrameContentAreaAndShortFrames) {
  ModulePanel frame("Title");
  frame.setSize(200, 124);
  // At 200 x 124 the content is inset 8 at the sides, starts below the 22-pixel title plus 4 and
  // ends 4 above the bottom: 200 - 16 = 184 wide, 124 - 26 - 4 = 94 high.
  EXPECT_EQ(frame.getContentArea(), Rect(8, 26, 184, 94));
  frame.setSize(200, 29);
  // At height 29 the content would be 29 - 26 - 4 = -1 high, so the area is empty; at 10 x 10 the
  // width collapses as well.
  EXPECT_TRUE(frame.getContentArea().isEmpty());
  frame.setSize(10, 10);
  EXPECT_TRUE(frame.getContentArea().isEmpty());
}

TEST_F(PanelViewTest, EmptyDescriptionSaysSoAndEditorIsSmall) {
  PanelDescription description;
  description.name = "Nothing";
  PanelEditor editor(processor, processor.tree, std::move(description));
  // With no sections the editor is 256 wide: a 32-pixel header over a 16-pixel view, as the bounds
  // check confirms.
  EXPECT_EQ(editor.getWidth(), 256);
  EXPECT_EQ(editor.getHeight(), 48);
  EXPECT_EQ(editor.getNumControls(), 0u);
  EXPECT_EQ(editor.getView().getBounds(), Rect(0, 32, 256, 16));

  // "No parameters." in the secondary text colour, centred in the view.
  editor.setSize(256, 80);
  const auto image = editor.createComponentSnapshot(editor.getLocalBounds());
  testing::keepImage(image, "panel-empty");
  int text = 0;
  juce::Rectangle<int> drawn;
  for (int y = 32; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x)
      if (!testing::near(image.getPixelAt(x, y), theme::backgroundBase)) {
        ++text;
        // A default Rectangle is empty, so the first non-background pixel starts the box and later
        // ones widen it by union, giving the text's bounding box.
        drawn = drawn.isEmpty() ? Rect(x, y, 1, 1) : drawn.getUnion(Rect(x, y, 1, 1));
      }
  EXPECT_GT(text, 50);
  EXPECT_GT(testing::countPixels(image, theme::textSecondary), 0);
  EXPECT_NEAR(drawn.getCentreX(), 128, 3);
  EXPECT_NEAR(drawn.getCentreY(), 32 + 24, 3);
}

TEST_F(PanelViewTest, EditorDrawsTheHeaderAndShowsAnyProcessorsParameters) {
  // Nine parameters of every kind: two sections of six and three.
  testing::TestPlugin plugin(testing::testInfo(), 4);
  std::unique_ptr<juce::AudioProcessorEditor> created(plugin.createEditor());
  auto* editor = dynamic_cast<PanelEditor*>(created.get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->getTitleText(), "Test Tone");
  EXPECT_EQ(editor->getNumControls(), 9u);
  EXPECT_EQ(editor->getNumUnresolvedControls(), 0);
  EXPECT_NE(dynamic_cast<Choice*>(editor->findControl("shape")), nullptr);
  EXPECT_NE(dynamic_cast<Switch*>(editor->findControl("mute")), nullptr);
  EXPECT_NE(dynamic_cast<PluginLookAndFeel*>(&editor->getLookAndFeel()), nullptr);
  // Sections of 72 + 72 + 104 + 64 + 72 + 72 and 3 x 72: 472 + 8 + 232 = 712 in one row.
  EXPECT_EQ(editor->getWidth(), 728);
  // The height is the 140-pixel view under the 32-pixel header; the width 728 is the 712 of
  // sections plus 8 on each side.
  EXPECT_EQ(editor->getHeight(), 140 + 32);
  EXPECT_EQ(editor->getView().getBounds(), Rect(0, 32, 728, 140));

  for (const float scale : {1.0f, 2.0f}) {
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, scale);
    testing::keepImage(image, "panel-editor@" + juce::String(static_cast<int>(scale)) + "x");
    // Maps a logical point into the snapshot by scaling and rounding, so (400, 31) reads pixel
    // (800, 62) at 2x and the same expectations hold at both scales.
    const auto at = [&](int x, int y) {
      return image.getPixelAt(juce::roundToInt(static_cast<float>(x) * scale),
                              juce::roundToInt(static_cast<float>(y) * scale));
    };
    EXPECT_TRUE(testing::near(at(4, 4), theme::backgroundPanel));
    EXPECT_TRUE(testing::near(at(400, 31), theme::borderSubtle));
    EXPECT_TRUE(testing::near(at(2, 100), theme::backgroundBase));
    // y 52 is 20 pixels into the view, inside the first section frame, which starts 8 pixels below
    // the header.
    EXPECT_TRUE(testing::near(at(100, 20 + 32), theme::backgroundPanel)) << "a section frame";
    // The title in the primary text colour, left in the header.
    EXPECT_GT(testing::countPixels(image, theme::textPrimary,
                                   Rect(16, 0, 100, 32) * static_cast<int>(scale)),
              10);
  }
}

} // namespace
} // namespace norva::foundation::ui
