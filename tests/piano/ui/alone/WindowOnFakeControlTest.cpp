// The piano's window on a fake instrument, linked without the processor and the engine: the
// panel it describes from the parameter table, the player band's commands and lists, the
// instrument view's keys and lights, and the editor's part in the response check.
#include "foundation/ui/PanelView.h"
#include "piano/processor/PianoParameters.h"
#include "piano/ui/InstrumentView.h"
#include "piano/ui/MidiPlayerPanel.h"
#include "piano/ui/PianoEditor.h"
#include "piano/ui/PianoPanel.h"
#include "tests/foundation/ui/UiTestSupport.h"
#include "tests/piano/ui/alone/FakePianoControl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace norva::piano {
namespace {

using foundation::ui::ControlKind;
using testing::FakePianoControl;
using ui::PianoEditor;

class WindowOnFake : public ::testing::Test {
protected:
  juce::ScopedJuceInitialiser_GUI gui;
  FakePianoControl instrument;
};

TEST_F(WindowOnFake, ThePanelShowsEveryTableRowOnceInItsSectionByRank) {
  std::map<std::string, std::size_t> rowOf;
  for (std::size_t i = 0; i < std::size(kParameterTable); ++i)
    if (kParameterTable[i].section != PanelSection::none)
      rowOf[kParameterTable[i].id] = i;

  const auto panel = ui::describePianoPanel(instrument);
  ASSERT_EQ(panel.sections.size(), 11u);
  EXPECT_TRUE(panel.sections[0].controls.empty());
  ASSERT_TRUE(panel.sections[0].customComponent);
  EXPECT_NE(dynamic_cast<ui::InstrumentView*>(panel.sections[0].customComponent().get()), nullptr);

  std::size_t shown = 0;
  int meters = 0;
  int scaleControls = 0;
  for (std::size_t s = 1; s < panel.sections.size(); ++s) {
    // The sections follow PanelSection's order, from body (1) to output (10).
    const auto section = static_cast<PanelSection>(s);
    const ParameterSpec* previous = nullptr;
    for (const auto& control : panel.sections[s].controls) {
      if (control.kind == ControlKind::reductionMeter) {
        EXPECT_EQ(section, PanelSection::compressor);
        instrument.gainReductionDb = -4.5f;
        EXPECT_EQ(control.valueSource(), -4.5f);
        ++meters;
        continue;
      }
      if (control.kind == ControlKind::status || control.kind == ControlKind::button) {
        // The scale's name and its load and clear buttons.
        EXPECT_EQ(section, PanelSection::tuning);
        ++scaleControls;
        continue;
      }
      const auto found = rowOf.find(control.id.toStdString());
      ASSERT_NE(found, rowOf.end()) << control.id;
      const ParameterSpec& row = kParameterTable[found->second];
      EXPECT_EQ(row.section, section) << control.id;
      if (previous != nullptr) {
        // Ranks never fall; equal ranks keep the table's order.
        EXPECT_TRUE(previous->panelRank < row.panelRank ||
                    (previous->panelRank == row.panelRank && previous < &row))
            << control.id;
      }
      previous = &row;
      rowOf.erase(found);
      ++shown;
    }
  }
  EXPECT_TRUE(rowOf.empty()) << rowOf.size() << " rows not shown, such as " << rowOf.begin()->first;
  EXPECT_GT(shown, 20u);
  EXPECT_EQ(meters, 1);
  EXPECT_EQ(scaleControls, 3);

  // A view of the description finds a parameter for every control.
  const foundation::ui::PanelView view(instrument.getParameterState(), panel);
  EXPECT_EQ(view.getNumUnresolvedControls(), 0);
}

TEST_F(WindowOnFake, ThePictureIsSizedForTheModelTheParametersChoose) {
  for (int model = 0; model < kModelCount; ++model) {
    instrument.set(paramId::model, static_cast<float>(model));
    const bool upright = instrument.getBoards()[static_cast<ModelKind>(model)].upright;
    EXPECT_EQ(ui::describePianoPanel(instrument).sections[0].customHeight, upright ? 360 : 410)
        << model;
  }
}

TEST_F(WindowOnFake, ThePlayerBandShowsTheLibraryAndSendsItsCommands) {
  const juce::File first("/songs/Etude.mid");
  const juce::File second("/songs/Nocturne.mid");
  instrument.songs = {first, second};
  ui::MidiPlayerPanel panel(instrument);
  panel.setBounds(0, 0, 900, ui::MidiPlayerPanel::kOpenHeight);
  EXPECT_EQ(instrument.calls.joinIntoString("|"), "rescan");
  EXPECT_EQ(panel.getNumRows(), 2);
  EXPECT_EQ(panel.getTitleText(), "Choose a piece from the library");
  EXPECT_TRUE(panel.getPlayButton().isEnabled());
  EXPECT_FALSE(panel.getStopButton().isEnabled());

  // Play with nothing loaded opens the first piece and plays it.
  instrument.calls.clear();
  panel.getPlayButton().triggerClick();
  norva::testing::pumpMessages();
  EXPECT_EQ(instrument.calls.joinIntoString("|"), "load Etude.mid|play");
  EXPECT_EQ(panel.getTitleText(), "Etude");
  EXPECT_EQ(panel.currentRow(), 0);

  // Seek, tempo, pause and stop go to the player; the band shows what the player reports.
  instrument.calls.clear();
  panel.getPositionSlider().setValue(30.0, juce::dontSendNotification);
  panel.getPositionSlider().onDragEnd();
  panel.getSpeedSlider().setValue(50.0, juce::sendNotificationSync);
  panel.togglePlay();
  panel.getStopButton().triggerClick();
  norva::testing::pumpMessages();
  EXPECT_EQ(instrument.calls.joinIntoString("|"), "seek 30.0|speed 0.50|pause|stop");
  instrument.player.positionSeconds = 30.0;
  panel.refreshState();
  EXPECT_EQ(panel.getTimeText(), "1:00 / 3:00");
  EXPECT_EQ(panel.getTempoText(), juce::String(juce::CharPointer_UTF8("50 % \xc2\xb7 60 BPM")));

  // At the song's end the next piece of the library is opened and played.
  instrument.calls.clear();
  instrument.player.playing = true;
  instrument.finished = true;
  panel.poll();
  EXPECT_EQ(instrument.calls.joinIntoString("|"), "load Nocturne.mid|play");
  EXPECT_EQ(panel.getTitleText(), "Nocturne");
}

TEST_F(WindowOnFake, TheInstrumentViewPlaysKeysAndShowsStrikesOfTheInstrument) {
  ui::InstrumentView view(instrument);
  view.setBounds(0, 0, 812, 410);
  auto& keyboard = instrument.getKeyboardState();

  const auto key = view.getKeyBounds(60);
  view.playKey(view.keyAt(key.getCentre()), key.getCentre());
  EXPECT_TRUE(keyboard.isNoteOn(1, 60));
  view.releaseKey();
  EXPECT_FALSE(keyboard.isNoteOn(1, 60));

  // A strike the instrument publishes lights the struck key's strings at the next tick.
  EXPECT_EQ(view.getStringGlow(64), 0.0f);
  instrument.activity.countStrike(64 - 21);
  instrument.activity.storeFloat(EngineActivity::kKeyPeak + 64 - 21, 0.5f);
  view.refresh(true);
  EXPECT_GT(view.getStringGlow(64), 0.0f);
  EXPECT_EQ(view.getStringGlow(67), 0.0f);
}

TEST_F(WindowOnFake, TheEditorCarriesTheResponseCheckWhileOpenAndChoosesTheLanguage) {
  {
    PianoEditor editor(instrument);
    EXPECT_EQ(editor.getAudioProcessor(), &instrument.audioProcessor());
    EXPECT_EQ(instrument.carriers, 1);
    ASSERT_NE(editor.getPanelView(), nullptr);
    EXPECT_EQ(editor.getPanelView()->getNumUnresolvedControls(), 0);
    editor.poll();
    editor.poll();
    EXPECT_EQ(instrument.checks, 2);
    editor.getLanguageButton(1).triggerClick();
    norva::testing::pumpMessages();
    EXPECT_TRUE(instrument.calls.contains("language de"));
  }
  EXPECT_EQ(instrument.carriers, 0);
}

TEST_F(WindowOnFake, TheComputerKeyboardPlaysNotesAndShowsItsOctave) {
  PianoEditor editor(instrument);
  editor.setComputerKeyboardOn(true);
  auto& keys = instrument.getKeyboardState();
  const auto press = [&](char letter) {
    return editor.keyPressed(juce::KeyPress(letter, 0, static_cast<juce::juce_wchar>(letter)));
  };
  EXPECT_EQ(editor.getOctaveLabel().getText(), "Keys C4");
  const struct {
    char letter;
    int note;
  } notes[] = {{'a', 60}, {'w', 61}, {'h', 69}, {'k', 72}, {'p', 75}};
  for (const auto& n : notes) {
    EXPECT_TRUE(press(n.letter)) << n.letter;
    EXPECT_TRUE(keys.isNoteOn(1, n.note)) << n.letter;
  }
  // Letting go of every letter ends their notes.
  editor.getComputerKeyboard().keysChanged({});
  for (const auto& n : notes)
    EXPECT_FALSE(keys.isNoteOn(1, n.note)) << n.letter;

  // X and Z move the octave, within the piano.
  EXPECT_TRUE(press('x'));
  EXPECT_EQ(editor.getOctaveLabel().getText(), "Keys C5");
  press('a');
  EXPECT_TRUE(keys.isNoteOn(1, 72));
  EXPECT_TRUE(press('z')); // a held note stops when the octave moves
  EXPECT_FALSE(keys.isNoteOn(1, 72));
  for (int i = 0; i < 10; ++i)
    press('z');
  EXPECT_EQ(editor.getOctaveLabel().getText(), "Keys C1");
  // Other keys are left to the window; with the keyboard off, letters are too.
  EXPECT_FALSE(press('q'));
  editor.setComputerKeyboardOn(false);
  EXPECT_FALSE(press('a'));
  EXPECT_FALSE(editor.getOctaveLabel().isVisible());
}

} // namespace
} // namespace norva::piano
