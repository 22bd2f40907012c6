// The MIDI player's band of the piano window: transport, position and tempo, metronome, and
// the fold-out library of MIDI files and folders.
#pragma once

#include "foundation/ui/IconButton.h"
#include "foundation/ui/RefreshClock.h"
#include "piano/processor/PianoControl.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace norva::piano::ui {

// Drives the instrument's song player and library; polls the player 15 times a second while
// on screen (on the window's refreshes).
class MidiPlayerPanel : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public juce::ListBoxModel {
public:
  // Height with the library closed: the transport row and the position row, pixels.
  static constexpr int kClosedHeight = 68;
  // Height with the library open.
  static constexpr int kOpenHeight = 244;
  // Polls of the player per second.
  static constexpr int kRefreshHz = 15;

  // Called after the preferred height changed; set by the editor.
  std::function<void()> onSizeChange;

  // A panel for the instrument's player and library.
  explicit MidiPlayerPanel(PianoControl& control);
  ~MidiPlayerPanel() override;

  // 244 with the library open, 68 closed.
  int getPreferredHeight() const noexcept;
  // Whether the library list shows.
  bool isLibraryOpen() const noexcept { return libraryOpen; }
  // Opens or closes the library list (rescanning when opening) and tells the editor.
  void setLibraryOpen(bool open);
  // Rescans the library and shows its list again.
  void refreshLibrary();
  // Shows a message in the title line until the next successful load.
  void showMessage(const juce::String& text);

  // Plays or pauses; with nothing loaded, opens the selected or the first piece.
  void togglePlay();
  // Opens the piece `direction` rows away from the current one, wrapping.
  void step(int direction);
  // The previous piece of the library (the last one without a current piece).
  void previousPiece();
  // The next piece of the library (the first one without a current piece).
  void nextPiece();
  // Loads a file into the player and, when `play`, starts it; a failure shows in the title.
  void openSong(const juce::File& file, bool play);
  // Registers folders and MIDI files with the library, opens it and loads the first file.
  void addPaths(const juce::StringArray& paths);
  // The native chooser for MIDI files to add.
  void chooseFiles();
  // The menu of library folders: add, read again, remove.
  void showFolderMenu();
  // The folder menu as showFolderMenu opens it.
  juce::PopupMenu buildFolderMenu() const;
  // Carries out a folder menu choice.
  void folderMenuChosen(int result);
  // Forgets the selected single file in the library.
  void removeSelected();
  // Row of the player's current song in the library, or -1.
  int currentRow() const;
  // Brings buttons, title, position, time and tempo up to date with the player.
  void refreshState();
  // One poll of the player: starts the next piece when the song ended, then refreshes.
  void poll();

  // "m:ss" of whole seconds, not below 0.
  static juce::String asTime(double seconds);

  // The library list.
  juce::ListBox& getSongList() noexcept { return list; }
  // The tempo slider, percent.
  juce::Slider& getSpeedSlider() noexcept { return speedSlider; }
  // The position slider, seconds.
  juce::Slider& getPositionSlider() noexcept { return positionSlider; }
  // The title line's text.
  juce::String getTitleText() const { return title.getText(); }
  // The title line's colour.
  juce::Colour getTitleColour() const { return title.findColour(juce::Label::textColourId); }
  // The time label's text.
  juce::String getTimeText() const { return time.getText(); }
  // The tempo label's text.
  juce::String getTempoText() const { return tempoValue.getText(); }
  // The empty-library hint.
  juce::Label& getHint() noexcept { return hint; }
  // The icon buttons.
  foundation::ui::IconButton& getPlayButton() noexcept { return playButton; }
  foundation::ui::IconButton& getPauseButton() noexcept { return pauseButton; }
  foundation::ui::IconButton& getStopButton() noexcept { return stopButton; }
  foundation::ui::IconButton& getPreviousButton() noexcept { return previousButton; }
  foundation::ui::IconButton& getNextButton() noexcept { return nextButton; }
  foundation::ui::IconButton& getLibraryButton() noexcept { return libraryButton; }
  foundation::ui::IconButton& getRemoveButton() noexcept { return removeButton; }
  foundation::ui::IconButton& getAddButton() noexcept { return addButton; }

  // Songs in the library.
  int getNumRows() override;
  // A song's name and its folder's name; the current song in the accent colour.
  void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
  // Opens and plays the song.
  void listBoxItemDoubleClicked(int row, const juce::MouseEvent& e) override;
  // Updates the remove button.
  void selectedRowsChanged(int lastRowSelected) override;

  // True when any path is a folder or a MIDI file.
  bool isInterestedInFileDrag(const juce::StringArray& paths) override;
  // Outlines the panel while files hover over it.
  void fileDragEnter(const juce::StringArray& paths, int x, int y) override;
  // Removes the outline.
  void fileDragExit(const juce::StringArray& paths) override;
  // Adds the dropped folders and MIDI files to the library.
  void filesDropped(const juce::StringArray& paths, int x, int y) override;

  // Background, bottom line and the drop outline.
  void paint(juce::Graphics& g) override;
  // The transport row, the position row and the library area.
  void resized() override;

private:
  void styleLabel(juce::Label& label, juce::Colour colour, juce::Justification justification);
  void selectRow(int row);
  void openLibraryAfterAdding();

  PianoControl& instrument;
  foundation::ui::IconButton previousButton, playButton, pauseButton, stopButton, nextButton,
      repeatButton, libraryButton, metronomeButton, addButton, foldersButton, removeButton;
  juce::Label title, time, tempoCaption, tempoValue, hint;
  juce::Slider positionSlider, speedSlider, metronomeSlider;
  juce::ListBox list;
  std::unique_ptr<juce::FileChooser> chooser;
  juce::String pendingMessage;
  bool libraryOpen = false;
  bool dragHovering = false;
  foundation::ui::RefreshClock clock;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiPlayerPanel)
};

} // namespace norva::piano::ui
