// The piano's window: its header, the transpose control, its size against the panel and the
// screen, the panel rebuilt on a model or language change, drops anywhere on the window, and
// pictures of the whole window for each model in both languages (kept in
// build/test-output/piano-ui, and written to NORVA_SCREENSHOT_DIR when that is set).
#include "piano/ui/PianoEditor.h"
#include "foundation/JuceCompat.h"
#include "foundation/i18n/LanguageSetting.h"
#include "foundation/ui/Choice.h"
#include "foundation/ui/Knob.h"
#include "foundation/ui/Switch.h"
#include "piano/plugin/Plugin.h"
#include "piano/processor/PianoParameters.h"
#include "piano/processor/PianoProcessor.h"
#include "piano/ui/WindowZoom.h"
#include "products/AboutPanel.h"
#include "tests/piano/midi/MidiTestFiles.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"
#include "tests/piano/ui/InstrumentViewTestSupport.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>

namespace norva::piano {
namespace {

using foundation::i18n::Language;
using ui::PianoEditor;

class Editor : public ::testing::Test {
protected:
  juce::ScopedJuceInitialiser_GUI gui;
  testing::ScopedConfigFolder config;
  std::unique_ptr<PianoProcessor> processor{dynamic_cast<PianoProcessor*>(createPluginFilter())};
  std::unique_ptr<PianoEditor> editor;

  void SetUp() override {
    ASSERT_NE(processor, nullptr);
    editor = std::make_unique<PianoEditor>(*processor);
  }
  void TearDown() override {
    editor.reset();
    juce::LocalisedStrings::setCurrentMappings(nullptr);
  }
  float value(const char* id) {
    return processor->getParameterState().getRawParameterValue(id)->load();
  }
};

TEST_F(Editor, TheProcessorOpensThePianoWindowWithoutATooltipWindowOfItsOwnInAHost) {
  std::unique_ptr<juce::AudioProcessorEditor> made(processor->createEditor());
  EXPECT_NE(dynamic_cast<PianoEditor*>(made.get()), nullptr);
  EXPECT_FALSE(editor->hasOwnTooltipWindow());
}

TEST_F(Editor, TransposeStepsWithinItsRangeAndTheValueResetsIt) {
  auto& control = editor->getTransposeControl();
  EXPECT_EQ(control.getValueText(), "0");
  control.getUpButton().triggerClick();
  norva::testing::pumpMessages();
  EXPECT_EQ(value(paramId::transpose), 1.0f);
  EXPECT_EQ(control.getValueText(), "+1");
  control.getValueButton().triggerClick();
  norva::testing::pumpMessages();
  EXPECT_EQ(value(paramId::transpose), 0.0f);
  EXPECT_EQ(control.getValueText(), "0");

  for (int i = 0; i < 30; ++i)
    control.step(-1);
  EXPECT_EQ(value(paramId::transpose), -24.0f);
  EXPECT_EQ(control.getValueText(), "-24");
  for (int i = 0; i < 60; ++i)
    control.step(+1);
  EXPECT_EQ(value(paramId::transpose), 24.0f);
  EXPECT_EQ(control.getValueText(), "+24");
}

TEST_F(Editor, TransposeShowsWholeSemitonesRoundedHalfToEven) {
  auto& control = editor->getTransposeControl();
  const struct {
    float value;
    const char* text;
  } cases[] = {{2.5f, "+2"},  {3.5f, "+4"}, {-0.5f, "0"},
               {-1.5f, "-2"}, {0.4f, "0"},  {12.0f, "+12"}};
  for (const auto& c : cases) {
    control.show(c.value);
    EXPECT_EQ(control.getValueText(), c.text) << c.value;
  }
}

TEST_F(Editor, HeaderPlacesTitlePresetsTransposeAndLanguages) {
  editor->setSize(1000, 700);
  EXPECT_EQ(editor->getTitle().getBounds(), juce::Rectangle<int>(16, 0, 100, 40));
  EXPECT_EQ(editor->getLanguageButton(1).getBounds(), juce::Rectangle<int>(950, 9, 34, 22));
  EXPECT_EQ(editor->getLanguageButton(0).getBounds(), juce::Rectangle<int>(916, 9, 34, 22));
  EXPECT_EQ(editor->getTransposeControl().getBounds(), juce::Rectangle<int>(736, 0, 172, 40));
  EXPECT_EQ(editor->getTransposeControl().getCaption().getWidth(), 86);
  // The zoom button left of the transpose control, 4 pixels apart.
  EXPECT_EQ(editor->getZoomButton().getBounds(), juce::Rectangle<int>(680, 9, 52, 22));
  // Between title and zoom button: 564 pixels, less 16 and 8; 300 of them centred.
  EXPECT_EQ(editor->getPresetBar().getBounds(), juce::Rectangle<int>(252, 7, 300, 26));
  EXPECT_EQ(editor->getMidiPlayerPanel().getBounds(), juce::Rectangle<int>(0, 40, 1000, 68));
  EXPECT_EQ(editor->getScroller().getBounds(), juce::Rectangle<int>(0, 108, 1000, 592));
  EXPECT_EQ(editor->getLanguageButton(0).getButtonText(), "EN");
  EXPECT_EQ(editor->getLanguageButton(1).getButtonText(), "DE");
  EXPECT_EQ(editor->getLanguageButton(1).getTooltip(), "Deutsch");
}

TEST_F(Editor, HeightIsLimitedAndTheScrollBarWidensTheWindow) {
  auto* panel = editor->getPanelView();
  ASSERT_NE(panel, nullptr);
  const int panelWidth = std::max(panel->getPreferredWidth(), PianoEditor::kMinimumPanelWidth);
  EXPECT_EQ(panel->getWidth(), panelWidth);

  editor->setMaximumHeight(500);
  EXPECT_EQ(editor->getHeight(), 500);
  EXPECT_EQ(editor->getWidth(), panelWidth + PianoEditor::kScrollBarThickness);

  // Never below the header, the band and 240 pixels of panel.
  editor->setMaximumHeight(100);
  EXPECT_EQ(editor->getHeight(), 40 + 68 + 240);

  // Tall enough for everything: no scroll bar.
  editor->setMaximumHeight(10000);
  EXPECT_EQ(editor->getHeight(), 40 + 68 + panel->getPreferredHeight());
  EXPECT_EQ(editor->getWidth(), panelWidth);

  // Opening the library makes the band taller and the window follows.
  editor->getMidiPlayerPanel().setLibraryOpen(true);
  EXPECT_EQ(editor->getHeight(), 40 + 244 + panel->getPreferredHeight());
}

TEST_F(Editor, AModelChangeRebuildsThePanelOnceAtTheSameScrollPosition) {
  editor->setMaximumHeight(500);
  editor->getScroller().setViewPosition(0, 300);
  const int before = editor->getRebuildCount();
  const auto* oldPanel = editor->getPanelView();

  testing::setParameter(*processor, paramId::model, 1.0f); // upright
  EXPECT_EQ(editor->getRebuildCount(), before);            // not on the calling thread
  norva::testing::pumpMessages();
  EXPECT_EQ(editor->getRebuildCount(), before + 1);
  EXPECT_NE(editor->getPanelView(), oldPanel);
  EXPECT_EQ(editor->getScroller().getViewPositionY(), 300);
  EXPECT_EQ(editor->getPanelView()->getSections()[0].customHeight, 360); // the upright's picture
}

TEST_F(Editor, AModelChangeOnTheAudioThreadNeitherLocksNorAllocatesThere) {
  const int before = editor->getRebuildCount();
  int violations = -1;
  const juce::String id = paramId::model;
  std::thread audio([&] {
    const norva::testing::AllocationGuard guard;
    editor->parameterChanged(id, 1.0f); // as the tree calls it under automation
    violations = guard.violations();
  });
  audio.join();
  EXPECT_EQ(violations, 0);
  // The editor's poll on the window's next refresh finds the change and the panel is rebuilt
  // on the message thread.
  norva::testing::pumpMessages();
  EXPECT_EQ(editor->getRebuildCount(), before);
  editor->getRefreshClock().refreshAt(juce::Time::getMillisecondCounterHiRes());
  norva::testing::pumpMessages();
  EXPECT_EQ(editor->getRebuildCount(), before + 1);
}

TEST_F(Editor, WhileOpenItCarriesTheProcessorsResponseCheckOnItsWindowsRefreshes) {
  // The app wakes once for both: the processor's own timer rests while an editor is open.
  EXPECT_FALSE(processor->isTimerRunning());
  processor->prepareToPlay(48000.0, 512);
  auto& body = processor->getBody();
  const int rooms = body.roomsSynthesised();

  testing::setParameter(*processor, paramId::roomSize, 0.9f);
  EXPECT_EQ(body.roomsSynthesised(), rooms);
  editor->getRefreshClock().refreshAt(juce::Time::getMillisecondCounterHiRes());
  EXPECT_EQ(body.roomsSynthesised(), rooms + 1);

  // Every editor hands the check back; the timer runs again when the last one has closed.
  auto second = std::make_unique<PianoEditor>(*processor);
  second.reset();
  EXPECT_FALSE(processor->isTimerRunning());
  editor.reset();
  EXPECT_TRUE(processor->isTimerRunning());
  EXPECT_EQ(processor->getTimerInterval(), 1000 / PianoProcessor::kTimerHz);
  processor->releaseResources();
}

TEST_F(Editor, GermanTranslatesThePanelWhileTheModelKeepsItsIndex) {
  testing::setParameter(*processor, paramId::model, 2.0f);
  norva::testing::pumpMessages();
  editor->getMidiPlayerPanel().setLibraryOpen(true);
  const auto* oldBand = &editor->getMidiPlayerPanel();

  editor->getLanguageButton(1).triggerClick();
  norva::testing::pumpMessages();
  EXPECT_EQ(foundation::i18n::LanguageSetting(
                foundation::i18n::SharedSettings(foundation::i18n::SharedSettings::defaultFile()))
                .getChosen(),
            Language::german);
  EXPECT_TRUE(editor->getLanguageButton(1).getToggleState());
  EXPECT_FALSE(editor->getLanguageButton(0).getToggleState());

  auto* model = dynamic_cast<foundation::ui::Choice*>(editor->getPanelView()->findControl("model"));
  ASSERT_NE(model, nullptr);
  auto& box = model->getComboBox();
  ASSERT_EQ(box.getNumItems(), 3);
  EXPECT_EQ(box.getItemText(0), juce::String::fromUTF8("Kleiner Fl\xc3\xbcgel"));
  EXPECT_EQ(box.getItemText(1), "Klavier");
  EXPECT_EQ(box.getItemText(2), juce::String::fromUTF8("Konzertfl\xc3\xbcgel"));
  EXPECT_EQ(box.getSelectedId(), 3);
  EXPECT_EQ(value(paramId::model), 2.0f);
  EXPECT_EQ(model->getLabel().getText(), "Modell");

  // A new band that kept the open library, and the header's texts in German.
  EXPECT_NE(&editor->getMidiPlayerPanel(), oldBand);
  EXPECT_TRUE(editor->getMidiPlayerPanel().isLibraryOpen());
  EXPECT_EQ(editor->getTransposeControl().getCaption().getText(), "Transponieren");
  EXPECT_EQ(editor->getPresetBar().getPreviousButton().getTooltip(), "Vorheriges Preset");
  EXPECT_EQ(editor->getMidiPlayerPanel().getTitleText(), "MIDI-Player: MIDI-Datei hierher ziehen");
}

TEST_F(Editor, ALanguageThatCannotBeSavedChangesNothing) {
  // The shared settings' folder is a file: the choice cannot be stored.
  const auto settings = foundation::i18n::SharedSettings::defaultFile();
  settings.getParentDirectory().getParentDirectory().createDirectory();
  settings.getParentDirectory().deleteRecursively();
  ASSERT_TRUE(settings.getParentDirectory().replaceWithText("in the way"));
  const auto* band = &editor->getMidiPlayerPanel();
  editor->chooseLanguage(Language::german);
  EXPECT_EQ(&editor->getMidiPlayerPanel(), band);
  EXPECT_EQ(editor->getTransposeControl().getCaption().getText(), "Transpose");
  settings.getParentDirectory().deleteFile();
}

TEST_F(Editor, AMidiFileDroppedAnywhereReachesThePlayer) {
  norva::testing::ScratchFolder songs;
  const auto bytes = norva::testing::midi::manyNotes(4);
  const auto file = songs.child("Etude.mid");
  ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size()));
  EXPECT_TRUE(editor->isInterestedInFileDrag({file.getFullPathName()}));
  EXPECT_FALSE(editor->isInterestedInFileDrag({songs.child("x.txt").getFullPathName()}));
  editor->filesDropped({file.getFullPathName()}, 400, 600); // over the panel
  ASSERT_NE(processor->getMidiPlayer().getSong(), nullptr);
  EXPECT_EQ(processor->getMidiPlayer().getSong()->title, "Etude");
  EXPECT_TRUE(editor->getMidiPlayerPanel().isLibraryOpen());
}

TEST_F(Editor, AClickOnTheTitleOpensTheAboutPanelWithTheVersion) {
  editor->setSize(1000, 700);
  auto& title = editor->getTitle();
  const auto at = title.getLocalBounds().getCentre().toFloat();
  static_cast<juce::Component&>(title).mouseUp(norva::testing::mouseEvent(title, at, {}, at));
  norva::testing::pumpMessages();
  juce::CallOutBox* bubble = nullptr;
  for (auto* child : editor->getChildren())
    if (auto* box = dynamic_cast<juce::CallOutBox*>(child))
      bubble = box;
  ASSERT_NE(bubble, nullptr);
  const products::AboutPanel* about = nullptr;
  for (auto* child : bubble->getChildren())
    if (auto* panel = dynamic_cast<products::AboutPanel*>(child))
      about = panel;
  ASSERT_NE(about, nullptr);
  auto& text = const_cast<products::AboutPanel*>(about)->getTextField();
  EXPECT_TRUE(text.getText().startsWith("Norva Corvel\nVersion " + products::AboutPanel::version))
      << text.getText();
  bubble->dismiss();
  norva::testing::pumpMessages();
}

TEST_F(Editor, AfterALanguageSwitchNamesUnitsAndTooltipsAreInTheNewLanguage) {
  const auto knob = [](PianoEditor& window, const char* id) {
    return dynamic_cast<foundation::ui::Knob*>(window.getPanelView()->findControl(id));
  };
  const auto tooltipOf = [](PianoEditor& window, const char* id) {
    auto* control = window.getPanelView()->findControl(id);
    if (auto* choice = dynamic_cast<foundation::ui::Choice*>(control))
      return choice->getComboBox().getTooltip();
    if (auto* toggle = dynamic_cast<foundation::ui::Switch*>(control))
      return toggle->getButton().getTooltip();
    return dynamic_cast<foundation::ui::Knob*>(control)->getSlider().getTooltip();
  };
  // The instrument started in English, the window switches to German.
  editor->chooseLanguage(Language::german);
  ASSERT_NE(knob(*editor, paramId::unison), nullptr);
  EXPECT_EQ(knob(*editor, paramId::unison)->getSlider().getTextFromValue(0.2), "0.20 Cent");
  EXPECT_TRUE(tooltipOf(*editor, paramId::hardness)
                  .startsWith(juce::String::fromUTF8("Hammerh\xc3\xa4rte (")))
      << tooltipOf(*editor, paramId::hardness);
  // The lid and the compressor keep their explanations, translated.
  EXPECT_TRUE(tooltipOf(*editor, paramId::lid).startsWith("Deckel: Geschlossen"))
      << tooltipOf(*editor, paramId::lid);
  EXPECT_TRUE(tooltipOf(*editor, paramId::compOn).startsWith("Komp: "))
      << tooltipOf(*editor, paramId::compOn);

  // An instrument that started in German, its window switched to English.
  std::unique_ptr<PianoProcessor> german{dynamic_cast<PianoProcessor*>(createPluginFilter())};
  auto window = std::make_unique<PianoEditor>(*german);
  window->chooseLanguage(Language::english);
  EXPECT_EQ(knob(*window, paramId::unison)->getSlider().getTextFromValue(0.2), "0.20 cents");
  EXPECT_EQ(knob(*window, paramId::transpose), nullptr); // the header's, not the panel's
  EXPECT_TRUE(tooltipOf(*window, paramId::hardness).startsWith("Hammer hardness ("))
      << tooltipOf(*window, paramId::hardness);
  EXPECT_TRUE(tooltipOf(*window, paramId::lid).startsWith("Lid: Closed"))
      << tooltipOf(*window, paramId::lid);
  window.reset();
}

// The width of a text in the panel's 12-pixel label font.
float textWidth(const juce::String& text) {
  juce::GlyphArrangement glyphs;
  glyphs.addLineOfText(foundation::compat::font(12.0f), text, 0.0f, 0.0f);
  return glyphs.getBoundingBox(0, -1, true).getWidth();
}

TEST_F(Editor, EveryCaptionAndChoiceShowsWholeInItsSlotInBothLanguages) {
  for (const Language language : foundation::i18n::kAllLanguages) {
    editor->chooseLanguage(language);
    for (const auto& section : editor->getPanelView()->getSections()) {
      for (const auto& built : section.controls) {
        SCOPED_TRACE((foundation::i18n::toCode(language) + " " + built.id).toStdString());
        if (auto* knob = dynamic_cast<foundation::ui::Knob*>(built.component.get())) {
          const auto& label = knob->getLabel();
          const auto text = label.getText();
          const float room = static_cast<float>(label.getWidth());
          if (textWidth(text) <= room)
            continue;
          // Two lines: the label is tall enough, and some space splits it into two that fit.
          EXPECT_GE(label.getHeight(), 24) << text;
          bool fits = false;
          for (int space = text.indexOfChar(' '); space >= 0;
               space = text.indexOfChar(space + 1, ' '))
            fits = fits || (textWidth(text.substring(0, space)) <= room &&
                            textWidth(text.substring(space + 1)) <= room);
          EXPECT_TRUE(fits) << text << " in " << room << " pixels";
        } else if (auto* choice = dynamic_cast<foundation::ui::Choice*>(built.component.get())) {
          auto& box = choice->getComboBox();
          // The text area of the box: left of the arrow's square, less the text's insets.
          const float room = static_cast<float>(box.getWidth() - box.getHeight() - 8);
          for (int i = 0; i < box.getNumItems(); ++i)
            EXPECT_LE(textWidth(box.getItemText(i)), room) << box.getItemText(i);
        }
      }
    }
  }
}

TEST_F(Editor, TabShowsAFocusRingAndSpaceNeverErasesAValue) {
  editor->setMaximumHeight(700);
  // Every value box reached by Tab, then a Space: none opens for typing, none loses its value.
  juce::Component* last = nullptr;
  for (const auto& section : editor->getPanelView()->getSections()) {
    for (const auto& built : section.controls) {
      auto* knob = dynamic_cast<foundation::ui::Knob*>(built.component.get());
      if (knob == nullptr)
        continue;
      for (auto* child : knob->getSlider().getChildren()) {
        if (dynamic_cast<juce::Label*>(child) == nullptr)
          continue;
        // The look's own value box, which Tab only focuses.
        auto* box = dynamic_cast<foundation::ui::PluginLookAndFeel::ValueBox*>(child);
        ASSERT_NE(box, nullptr) << built.id;
        const auto before = box->getText();
        box->focusGained(juce::Component::focusChangedByTabKey);
        box->keyPressed(juce::KeyPress(juce::KeyPress::spaceKey, 0, ' '));
        EXPECT_FALSE(box->isBeingEdited()) << built.id;
        EXPECT_EQ(box->getText(), before) << built.id;
        last = box;
      }
    }
  }
  ASSERT_NE(last, nullptr);
  // The part the keyboard reached has a ring in the accent colour, scrolled into view.
  editor->globalFocusChanged(last);
  EXPECT_EQ(editor->getFocusRingTarget(), last);
  const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
  const auto around = editor->getLocalArea(last, last->getLocalBounds()).expanded(3);
  EXPECT_TRUE(editor->getScroller().getBounds().contains(around.reduced(3)));
  EXPECT_GT(norva::testing::countPixels(image, foundation::ui::theme::accent, around), 20);
  // A part outside the window gets none.
  juce::Label elsewhere;
  editor->globalFocusChanged(&elsewhere);
  EXPECT_EQ(editor->getFocusRingTarget(), nullptr);
}

TEST(WindowZoom, FitToScreenTakesTheTighterSideWithinTheLimits) {
  const struct {
    juce::Rectangle<int> screen;
    float zoom;
  } cases[] = {{{0, 0, 1366, 708}, 0.75f},   // a small screen: the smallest zoom
               {{0, 0, 1920, 1140}, 1.0f},   // height 1140 of 1140
               {{0, 0, 2560, 1540}, 1.35f},  // 1540 / 1140
               {{0, 0, 3840, 2100}, 1.842f}, // 2100 / 1140
               {{0, 0, 7680, 4260}, 2.0f}};  // the largest zoom
  for (const auto& c : cases)
    EXPECT_NEAR(ui::fitZoom({0, 0, 844, 1140}, c.screen), c.zoom, 0.001f) << c.screen.toString();
  EXPECT_EQ(ui::zoomText(1.25f), "125 %");
  EXPECT_EQ(ui::clampZoom(std::numeric_limits<float>::quiet_NaN()), 1.0f);
}

TEST_F(Editor, ZoomScalesTheWholeWindowUniformlyAndIsRemembered) {
  editor->setMaximumHeight(10000);
  const int naturalWidth = editor->getWidth();
  const int naturalHeight = editor->getHeight();
  for (const float zoom : {0.75f, 1.0f, 2.0f}) {
    SCOPED_TRACE(zoom);
    editor->setZoom(zoom);
    EXPECT_EQ(editor->getWidth(), juce::roundToInt(static_cast<float>(naturalWidth) * zoom));
    EXPECT_EQ(editor->getHeight(), juce::roundToInt(static_cast<float>(naturalHeight) * zoom));
    // The layout is the same, scaled: the title and the panel keep their places.
    const auto title =
        editor->getLocalArea(&editor->getTitle(), editor->getTitle().getLocalBounds());
    EXPECT_EQ(title, (juce::Rectangle<float>(16, 0, 100, 40) * zoom).toNearestInt());
    EXPECT_EQ(editor->getZoomButton().getButtonText(), ui::zoomText(zoom));
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds());
    testing::keepPianoImage(image, "window-zoom-" + juce::String(juce::roundToInt(zoom * 100)));
    EXPECT_EQ(image.getPixelAt(2, 2), foundation::ui::theme::backgroundPanel);
    // The header's bottom line lies at its scaled place.
    const auto line = static_cast<int>(39.5f * zoom);
    EXPECT_TRUE(
        norva::testing::near(image.getPixelAt(300, line), foundation::ui::theme::borderSubtle, 12))
        << image.getPixelAt(300, line).toDisplayString(true);
  }
  // The next window of this program opens at the zoom chosen last.
  editor->setZoom(1.25f);
  PianoEditor next(*processor);
  EXPECT_FLOAT_EQ(next.getZoom(), 1.25f);
  editor->setZoom(1.0f);
}

TEST_F(Editor, AModelChangeKeepsTheWindowsSize) {
  editor->setMaximumHeight(10000);
  const auto size = editor->getBounds();
  for (const float model : {1.0f, 2.0f, 0.0f}) {
    testing::setParameter(*processor, paramId::model, model); // the upright's picture is lower
    norva::testing::pumpMessages();
    EXPECT_EQ(editor->getBounds(), size) << model;
  }
}

TEST_F(Editor, AFrameSizedFromOutsideSetsTheZoomAndScrollsWhatDoesNotFit) {
  editor->setZoomFollowsSize(true);
  editor->setMaximumHeight(10000);
  const int naturalWidth = editor->getWidth();
  // Half as wide again, and lower than the window: the zoom leaves room for the scroll bar.
  editor->setSize(naturalWidth * 3 / 2, 800);
  EXPECT_NEAR(editor->getZoom(),
              static_cast<float>(naturalWidth * 3 / 2) /
                  static_cast<float>(naturalWidth + PianoEditor::kScrollBarThickness),
              0.001f);
  EXPECT_TRUE(editor->getScroller().getVerticalScrollBar().isVisible());
  EXPECT_FALSE(editor->getScroller().getHorizontalScrollBar().isVisible());
  // Narrower than the smallest zoom allows: the panel scrolls sideways as well.
  editor->setSize(naturalWidth / 2, 600);
  EXPECT_FLOAT_EQ(editor->getZoom(), ui::kMinimumZoom);
  EXPECT_TRUE(editor->getScroller().getHorizontalScrollBar().isVisible());
  EXPECT_TRUE(editor->getScroller().getVerticalScrollBar().isVisible());
  editor->setZoom(1.0f);
}

// The whole window drawn for each model and language, as a person sees it first.
TEST_F(Editor, PicturesOfTheWindowForEachModelInBothLanguages) {
  const char* names[] = {"small-grand", "upright", "concert-grand"};
  // A factory preset of each model, so the header shows a name.
  const char* presets[] = {"Studio Grand", "Parlour Upright", "Concert Hall"};
  auto& manager = processor->getPresetManager();
  const auto screenshots = std::getenv("NORVA_SCREENSHOT_DIR");
  for (const Language language : foundation::i18n::kAllLanguages) {
    editor->chooseLanguage(language);
    for (int model = 0; model < 3; ++model) {
      int index = 0;
      while (index < static_cast<int>(manager.getPresets().size()) &&
             manager.getPresets()[static_cast<size_t>(index)].name != presets[model])
        ++index;
      ASSERT_TRUE(manager.load(index)) << presets[model];
      ASSERT_EQ(value(paramId::model), static_cast<float>(model)) << presets[model];
      norva::testing::pumpMessages();
      editor->setMaximumHeight(10000);
      const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
      const juce::String name =
          juce::String("window-") + names[model] + "-" + foundation::i18n::toCode(language);
      testing::keepPianoImage(image, name);
      if (screenshots != nullptr && *screenshots != '\0') {
        const auto file = juce::File(juce::String(screenshots)).getChildFile(name + ".png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat png;
        ASSERT_TRUE(stream.openedOk() && png.writeImageToStream(image, stream));
      }
      // The header strip and the band are drawn in the panel colour.
      EXPECT_EQ(image.getPixelAt(2, 2), foundation::ui::theme::backgroundPanel);
      EXPECT_EQ(image.getPixelAt(2, 39), foundation::ui::theme::borderSubtle);
    }
  }
}

} // namespace
} // namespace norva::piano
