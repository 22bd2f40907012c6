// The MIDI player band: its titles and buttons for an empty and a filled library, adding
// files and folders by drop, playing, stepping and the automatic next piece, times at other
// speeds, and removing pieces.
#include "piano/ui/MidiPlayerPanel.h"
#include "foundation/ui/Theme.h"
#include "piano/processor/PianoProcessor.h"
#include "tests/foundation/ui/UiTestSupport.h"
#include "tests/piano/midi/MidiTestFiles.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace norva::piano::ui {
namespace {

namespace theme = foundation::ui::theme;

// A MIDI file of `quarters` quarter notes at 120 BPM (half a second each).
juce::File writeSong(const juce::File& file, int quarters) {
  // The bytes come from the shared MIDI test files; at half a second per quarter, 8 quarters make
  // the 0:04 piece the drop test expects and 120 make a 60-second one.
  const auto bytes = norva::testing::midi::manyNotes(quarters);
  // Names with a folder part, such as pieces/a.mid, need their parent folder to exist before the
  // data can be written.
  file.getParentDirectory().createDirectory();
  EXPECT_TRUE(file.replaceWithData(bytes.data(), bytes.size())) << file.getFullPathName();
  return file;
}

// The members are built in the order written and torn down in reverse, so the GUI initialiser
// outlives everything, and the panel, which is built from the processor, goes before it.
class PlayerPanel : public ::testing::Test {
protected:
  juce::ScopedJuceInitialiser_GUI gui;
  testing::ScopedConfigFolder config;
  norva::testing::ScratchFolder songs;
  PianoProcessor processor;
  MidiPlayerPanel panel{processor};
  // Counts calls of the panel's onSizeChange; the tests expect exactly one when the library opens.
  int sizeChanges = 0;

  void SetUp() override {
    panel.onSizeChange = [this] { ++sizeChanges; };
    // An empty library gives the closed height here, as the first test checks.
    panel.setBounds(0, 0, 900, panel.getPreferredHeight());
  }

  juce::File song(const juce::String& name, int quarters = 4) {
    return writeSong(songs.child(name), quarters);
  }
  int songCount() { return processor.getMidiLibrary().getSongs().size(); }
  juce::String current() {
    const auto loaded = processor.getMidiPlayer().getSong();
    // An empty title stands for no loaded song, so tests compare names without a null check.
    return loaded == nullptr ? juce::String() : loaded->title;
  }
  // Plays the processor until the player reports the song's end, at most `seconds`.
  void playToTheEnd(double seconds) {
    juce::AudioBuffer<float> buffer(2, 512);
    // The limit is in blocks of 512 at 48 kHz: 5 seconds gives 468 blocks, since the quotient of
    // 468.75 is truncated.
    for (int block = 0; block < static_cast<int>(seconds * 48000.0 / 512.0); ++block) {
      juce::MidiBuffer midi;
      processor.processBlock(buffer, midi);
      // Stopping at the end leaves the player stopped, so the following poll() sees a finished
      // piece.
      if (!processor.getMidiPlayer().isPlaying())
        return;
    }
  }
};

TEST_F(PlayerPanel, AnEmptyLibraryAsksForAFileAndShowsItsHintWhenOpened) {
  EXPECT_EQ(panel.getTitleText(), "MIDI player: drag a MIDI file here");
  EXPECT_EQ(panel.getTitleColour(), theme::textSecondary);
  EXPECT_FALSE(panel.getPlayButton().isEnabled());
  EXPECT_FALSE(panel.getStopButton().isEnabled());
  EXPECT_FALSE(panel.getNextButton().isEnabled());
  EXPECT_EQ(panel.getPreferredHeight(), MidiPlayerPanel::kClosedHeight);
  EXPECT_FALSE(panel.getHint().isVisible());
  EXPECT_EQ(panel.getTimeText(), "0:00 / 0:00");
  EXPECT_EQ(panel.getTempoText(), "100 %");

  panel.getLibraryButton().triggerClick();
  norva::testing::pumpMessages();
  EXPECT_TRUE(panel.isLibraryOpen());
  EXPECT_EQ(panel.getPreferredHeight(), MidiPlayerPanel::kOpenHeight);
  // Opening the library changes the preferred height once, from kClosedHeight to kOpenHeight.
  EXPECT_EQ(sizeChanges, 1);
  // The panel only reports its new height; its children are laid out when the bounds are set
  // again, and only then is the hint visible.
  panel.setBounds(0, 0, 900, panel.getPreferredHeight());
  EXPECT_TRUE(panel.getHint().isVisible());
  EXPECT_TRUE(panel.getSongList().isVisible());
  // The list area: 176 less an 8-pixel margin, the button column 30 wide on the right.
  EXPECT_EQ(panel.getSongList().getBounds(), juce::Rectangle<int>(16, 68, 838, 168));
  EXPECT_EQ(panel.getHint().getBounds(), panel.getSongList().getBounds().reduced(16));
  EXPECT_EQ(panel.getAddButton().getBounds(), juce::Rectangle<int>(856, 70, 26, 26));
}

TEST_F(PlayerPanel, DroppingAFolderAndATextFileAddsTheFolderAndLoadsNothing) {
  song("pieces/a.mid");
  song("pieces/b.mid");
  const auto text = songs.child("notes.txt");
  ASSERT_TRUE(text.replaceWithText("not music"));
  const juce::StringArray dropped{songs.child("pieces").getFullPathName(), text.getFullPathName()};
  // One usable path is enough to accept a drop; the text file alone is refused.
  EXPECT_TRUE(panel.isInterestedInFileDrag(dropped));
  EXPECT_FALSE(panel.isInterestedInFileDrag({text.getFullPathName()}));

  panel.filesDropped(dropped, 10, 10);
  EXPECT_EQ(processor.getMidiLibrary().getFolders().size(), 1);
  EXPECT_EQ(songCount(), 2);
  EXPECT_TRUE(panel.isLibraryOpen());
  EXPECT_EQ(sizeChanges, 1);
  EXPECT_EQ(processor.getMidiPlayer().getSong(), nullptr);
  EXPECT_EQ(panel.getTitleText(), "Choose a piece from the library");
  EXPECT_TRUE(panel.getPlayButton().isEnabled());
}

TEST_F(PlayerPanel, DroppingOneMidiFileAddsAndLoadsItWithoutPlaying) {
  const auto file = song("Nocturne.mid", 8);
  panel.filesDropped({file.getFullPathName()}, 0, 0);
  EXPECT_TRUE(processor.getMidiLibrary().isSingleFile(file));
  EXPECT_TRUE(panel.isLibraryOpen());
  EXPECT_EQ(current(), "Nocturne");
  EXPECT_FALSE(processor.getMidiPlayer().isPlaying());
  EXPECT_EQ(panel.getTitleText(), "Nocturne");
  EXPECT_EQ(panel.getTitleColour(), theme::textPrimary);
  EXPECT_EQ(panel.currentRow(), 0);
  EXPECT_EQ(panel.getSongList().getSelectedRow(), 0);
  // 8 quarters at half a second each make 4 seconds, shown as 0:04.
  EXPECT_EQ(panel.getTimeText(), "0:00 / 0:04");
  EXPECT_TRUE(panel.getRemoveButton().isEnabled());
}

TEST_F(PlayerPanel, AFileThatCannotBeAddedShowsWhyInTheTitle) {
  const auto broken = songs.child("broken.mid");
  ASSERT_TRUE(broken.replaceWithText("MThd but not really"));
  panel.addPaths({songs.child("missing.mid").getFullPathName()});
  // A missing file is refused with its name put before the reason, and the title turns to the
  // meterHigh colour.
  EXPECT_EQ(panel.getTitleText(), "missing.mid: This is not a MIDI file");
  EXPECT_EQ(panel.getTitleColour(), theme::meterHigh);

  // A file the library takes but the player cannot read.
  panel.addPaths({broken.getFullPathName()});
  EXPECT_EQ(panel.getTitleText(), "broken.mid: Cannot read this MIDI file");
  // The message stays until a load succeeds.
  panel.refreshState();
  EXPECT_TRUE(panel.getTitleText().startsWith("broken.mid"));
  panel.openSong(song("good.mid"), false);
  // The title is the file name without its extension.
  EXPECT_EQ(panel.getTitleText(), "good");
}

TEST_F(PlayerPanel, PlayWithNothingChosenPlaysTheFirstPieceAndPlayAgainPauses) {
  // Only one.mid exists when the folder is added; two.mid is written afterwards and is found only
  // because refreshLibrary reads the folder again.
  panel.addPaths({song("set/one.mid").getParentDirectory().getFullPathName()});
  song("set/two.mid");
  panel.refreshLibrary();
  ASSERT_EQ(songCount(), 2);
  panel.togglePlay();
  EXPECT_EQ(current(), "one");
  EXPECT_TRUE(processor.getMidiPlayer().isPlaying());
  EXPECT_FALSE(panel.getPlayButton().isVisible());
  EXPECT_TRUE(panel.getPauseButton().isVisible());

  panel.togglePlay();
  EXPECT_FALSE(processor.getMidiPlayer().isPlaying());
  EXPECT_TRUE(panel.getPlayButton().isVisible());

  // A different piece chosen in the list plays instead of resuming.
  panel.getSongList().selectRow(1);
  panel.togglePlay();
  EXPECT_EQ(current(), "two");
  EXPECT_TRUE(processor.getMidiPlayer().isPlaying());
}

TEST_F(PlayerPanel, PreviousAndNextWrapAroundTheLibrary) {
  for (const char* name : {"set/a.mid", "set/b.mid", "set/c.mid"})
    song(name);
  panel.addPaths({songs.child("set").getFullPathName()});
  ASSERT_EQ(songCount(), 3);

  // Without a current piece: next gives the first, previous the last.
  panel.previousPiece();
  // Going back with no current piece wraps to the last one.
  EXPECT_EQ(current(), "c");
  const struct {
    int direction;
    const char* expected;
  } steps[] = {{+1, "a"}, {+1, "b"}, {-1, "a"}, {-1, "c"}, {+1, "a"}};
  for (const auto& s : steps) {
    panel.step(s.direction);
    EXPECT_EQ(current(), s.expected) << s.direction;
  }
  EXPECT_FALSE(processor.getMidiPlayer().isPlaying()); // stepping keeps a stopped player stopped
  processor.getMidiPlayer().play();
  // From a, next gives b, and the player that was started keeps playing.
  panel.nextPiece();
  EXPECT_EQ(current(), "b");
  EXPECT_TRUE(processor.getMidiPlayer().isPlaying());
}

TEST_F(PlayerPanel, WhenAPieceEndsTheNextStartsAndAfterTheLastPlaybackStops) {
  song("set/a.mid", 2);
  song("set/b.mid", 2);
  panel.addPaths({songs.child("set").getFullPathName()});
  // The processor must be prepared before playToTheEnd calls processBlock with 512-sample blocks.
  processor.prepareToPlay(48000.0, 512);
  panel.togglePlay();
  ASSERT_EQ(current(), "a");

  // Each piece is 2 quarters, one second, well inside the 5-second limit.
  playToTheEnd(5.0);
  // poll() is what notices that the player has stopped and moves on to the next piece.
  panel.poll();
  EXPECT_EQ(current(), "b");
  EXPECT_TRUE(processor.getMidiPlayer().isPlaying());

  playToTheEnd(5.0);
  panel.poll();
  // b is the last piece, so playback stops there instead of wrapping to a.
  EXPECT_EQ(current(), "b"); // no wrap-around
  EXPECT_FALSE(processor.getMidiPlayer().isPlaying());
  processor.releaseResources();
}

TEST_F(PlayerPanel, TimesAndTempoAreInRealSecondsAtTheChosenSpeed) {
  panel.openSong(song("long.mid", 120), false); // 60 seconds at 120 BPM
  panel.getSpeedSlider().setValue(50.0, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(processor.getMidiPlayer().getSpeed(), 0.5f);
  // At 50 % the 60-second piece takes 60 / 0.5 = 120 real seconds, shown as 2:00, and 120 BPM
  // becomes 60.
  EXPECT_EQ(panel.getTimeText(), "0:00 / 2:00");
  EXPECT_EQ(panel.getTempoText(), juce::String::fromUTF8("50 % \xc2\xb7 60 BPM"));

  panel.getSpeedSlider().setValue(200.0, juce::sendNotificationSync);
  // At 200 % the piece takes 60 / 2 = 30 seconds and the tempo becomes 240 BPM.
  EXPECT_EQ(panel.getTimeText(), "0:00 / 0:30");
  EXPECT_EQ(panel.getTempoText(), juce::String::fromUTF8("200 % \xc2\xb7 240 BPM"));
  // The middle of the slider's track is 100 %.
  EXPECT_NEAR(panel.getSpeedSlider().proportionOfLengthToValue(0.5), 100.0, 1e-9);
}

TEST_F(PlayerPanel, TimeIsWholeMinutesAndTwoDigitSeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0.0, "0:00"}, {-3.0, "0:00"}, {59.99, "0:59"}, {125.7, "2:05"}, {3600.0, "60:00"}};
  for (const auto& c : cases)
    EXPECT_EQ(MidiPlayerPanel::asTime(c.seconds), c.text) << c.seconds;
}

TEST_F(PlayerPanel, OnlySingleFilesCanBeRemovedOneByOne) {
  song("folder/inside.mid");
  const auto single = song("alone.mid");
  panel.addPaths({songs.child("folder").getFullPathName(), single.getFullPathName()});
  ASSERT_EQ(songCount(), 2);
  const auto& list = processor.getMidiLibrary().getSongs();
  // The rows are looked up in the song list, because the order of the songs is the library's.
  const int folderRow = list.indexOf(songs.child("folder/inside.mid"));
  const int singleRow = list.indexOf(single);

  panel.getSongList().selectRow(folderRow);
  // A song that came in with a folder cannot be removed on its own, only with its folder.
  EXPECT_FALSE(panel.getRemoveButton().isEnabled());
  panel.getSongList().selectRow(singleRow);
  EXPECT_TRUE(panel.getRemoveButton().isEnabled());
  panel.removeSelected();
  EXPECT_EQ(songCount(), 1);
  // Removing a song takes it out of the library only.
  EXPECT_TRUE(single.existsAsFile()); // the file stays on disk
}

TEST_F(PlayerPanel, TheFolderMenuOffersToRemoveEachFolder) {
  song("one/a.mid");
  song("two/b.mid");
  panel.addPaths({songs.child("one").getFullPathName(), songs.child("two").getFullPathName()});
  juce::StringArray texts;
  juce::Array<int> ids;
  const auto menu = panel.buildFolderMenu();
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    texts.add(it.getItem().text);
    ids.add(it.getItem().itemID);
  }
  const juce::StringArray expected{
      juce::String("Add a folder with MIDI files..."), juce::String("Read the folders again"),
      juce::String("Remove from the library"), songs.child("one").getFullPathName(),
      songs.child("two").getFullPathName()};
  EXPECT_EQ(texts, expected);
  // Ids 1 and 2 are the two actions, the heading has 0, and the folders count up from 100 in the
  // library's order.
  const juce::Array<int> expectedIds{1, 2, 0, 100, 101};
  EXPECT_EQ(ids, expectedIds);

  // Id 100 is the first folder, one, so only two and its single song remain.
  panel.folderMenuChosen(100);
  EXPECT_EQ(processor.getMidiLibrary().getFolders().joinIntoString("|"),
            songs.child("two").getFullPathName());
  EXPECT_EQ(songCount(), 1);
}

} // namespace
} // namespace norva::piano::ui
