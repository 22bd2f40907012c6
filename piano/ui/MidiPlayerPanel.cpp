/*
 * A JUCE component that drives the instrument's song player and its MIDI library through the
 * PianoControl it is given, in two fixed rows plus a library area that folds out below them. Every
 * user action calls into the instrument and then refreshState, which reads a fresh PlayerState
 * snapshot and updates every button, label and slider from it. The RefreshClock calls poll at
 * kRefreshHz, which advances to the next piece when a song ends. Files come in through the
 * chooser, the folder menu or drag and drop, and all of them go through addPaths. Error text waits
 * in pendingMessage and shows in the title until a successful load clears it.
 */
#include "piano/ui/MidiPlayerPanel.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"
#include "foundation/ui/WindowMenus.h"
#include "piano/midi/MidiLibrary.h"
#include "piano/ui/CorvelLookAndFeel.h"
#include "piano/ui/PlayerIcons.h"

#include <algorithm>
#include <cmath>

namespace norva::piano::ui {
namespace {

namespace theme = foundation::ui::theme;
using foundation::ui::IconButton;

constexpr int kIconSize = 26;
// kClosedHeight (68) is two of these rows, and kOpenHeight (244) is 68 plus kLibraryArea (176).
constexpr int kRowHeight = 34;    // each of the two bars
constexpr int kLibraryArea = 176; // the library list's area below the bars, at most
constexpr int kColumnWidth = 30;  // the library's button column
constexpr int kFontHeight = 13;

// Places a square button of kIconSize centred in a slot.
void placeIcon(juce::Component& button, juce::Rectangle<int> slot) {
  // Only the size is forced; a slot narrower than kIconSize still gets a 26-pixel button centred
  // on it.
  button.setBounds(slot.withSizeKeepingCentre(kIconSize, kIconSize));
}

juce::String failureText(const juce::File& file, const foundation::core::Error& error) {
  return file.getFileName() + ": " + error.message;
}

} // namespace

MidiPlayerPanel::MidiPlayerPanel(PianoControl& control)
    : instrument(control),
      previousButton(icons::previous(), juce::translate("Previous piece in the library"), false),
      playButton(icons::play(), juce::translate("Play the MIDI file"), false),
      pauseButton(icons::pause(), juce::translate("Pause"), false),
      stopButton(icons::stop(), juce::translate("Stop and return to the beginning"), false),
      nextButton(icons::next(), juce::translate("Next piece in the library"), false),
      repeatButton(icons::repeat(), juce::translate("Repeat the piece"), true),
      libraryButton(icons::library(), juce::translate("Show or hide the MIDI library"), true),
      metronomeButton(icons::metronome(),
                      juce::translate("Metronome: clicks on the beats of the MIDI file"), true),
      addButton(icons::add(), juce::translate("Add MIDI files to the library..."), false),
      foldersButton(icons::folder(),
                    juce::translate("Library folders: add or remove a folder with MIDI files"),
                    false),
      removeButton(
          icons::remove(),
          juce::translate("Remove the selected piece from the library (the file stays on disk)"),
          false),
      positionSlider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      speedSlider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      metronomeSlider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
      clock(*this, kRefreshHz, [this] { poll(); }) {
  // One snapshot seeds the toggles and sliders below, so they start out matching the player.
  const PlayerState player = instrument.getPlayerState();

  previousButton.onClick = [this] { previousPiece(); };
  playButton.onClick = [this] { togglePlay(); };
  pauseButton.onClick = [this] { togglePlay(); };
  stopButton.onClick = [this] {
    instrument.stopSong();
    refreshState();
  };
  nextButton.onClick = [this] { nextPiece(); };
  repeatButton.onClick = [this] { instrument.setSongLooping(repeatButton.getToggleState()); };
  libraryButton.onClick = [this] { setLibraryOpen(libraryButton.getToggleState()); };
  metronomeButton.onClick = [this] { instrument.setMetronome(metronomeButton.getToggleState()); };
  addButton.onClick = [this] { chooseFiles(); };
  foldersButton.onClick = [this] { showFolderMenu(); };
  removeButton.onClick = [this] { removeSelected(); };

  styleLabel(title, theme::textPrimary, juce::Justification::centredLeft);
  styleLabel(time, theme::textSecondary, juce::Justification::centredLeft);
  styleLabel(tempoCaption, theme::textSecondary, juce::Justification::centredRight);
  styleLabel(tempoValue, theme::textPrimary, juce::Justification::centredLeft);
  styleLabel(hint, theme::textSecondary, juce::Justification::centred);
  tempoCaption.setText(juce::translate("Tempo"), juce::dontSendNotification);
  hint.setText(juce::translate("No MIDI files yet. Drag MIDI files or a folder here, or use the "
                               "buttons on the right."),
               juce::dontSendNotification);
  hint.setInterceptsMouseClicks(false, false);

  positionSlider.setTooltip(juce::translate("Position in the piece: drag or click to jump"));
  positionSlider.setRange(0.0, 1.0);
  // The seek happens only when a drag ends, and refreshState leaves the value alone while the
  // mouse is down, so the periodic polls never pull the thumb back during a drag.
  positionSlider.onDragEnd = [this] { instrument.seekSong(positionSlider.getValue()); };

  speedSlider.setTooltip(
      juce::translate("Playback tempo in percent of the tempo in the file (double-click: 100 %)"));
  speedSlider.setRange(25.0, 200.0, 1.0);
  // The skew puts 100 % at the middle of the track, so 25–100 fills the left half and 100–200
  // fills the right half.
  speedSlider.setSkewFactorFromMidPoint(100.0);
  speedSlider.setDoubleClickReturnValue(true, 100.0);
  speedSlider.onValueChange = [this] {
    instrument.setSongSpeed(static_cast<float>(speedSlider.getValue() / 100.0));
    refreshState();
  };

  metronomeSlider.setTooltip(juce::translate("Metronome volume"));
  metronomeSlider.setRange(0.0, 1.0);
  metronomeSlider.onValueChange = [this] {
    instrument.setMetronomeLevel(static_cast<float>(metronomeSlider.getValue()));
  };

  // dontSendNotification keeps these initial values from firing onValueChange and writing the same
  // values back to the instrument.
  repeatButton.setToggleState(player.looping, juce::dontSendNotification);
  metronomeButton.setToggleState(player.metronomeOn, juce::dontSendNotification);
  speedSlider.setValue(player.speed * 100.0, juce::dontSendNotification);
  metronomeSlider.setValue(player.metronomeLevel, juce::dontSendNotification);

  list.setModel(this);
  list.setRowHeight(22);
  list.setTooltip(juce::translate("Double-click a piece to play it"));
  list.setColour(juce::ListBox::backgroundColourId, theme::backgroundInput);
  list.setColour(juce::ListBox::outlineColourId, theme::borderSubtle);
  list.setOutlineThickness(1);

  for (juce::Component* shown : std::initializer_list<juce::Component*>{
           &previousButton, &playButton, &pauseButton, &stopButton, &nextButton, &repeatButton,
           &title, &libraryButton, &time, &positionSlider, &tempoCaption, &speedSlider, &tempoValue,
           &metronomeButton, &metronomeSlider})
    addAndMakeVisible(shown);
  // The library parts start hidden; resized shows them once libraryOpen is set.
  for (juce::Component* hidden : std::initializer_list<juce::Component*>{
           &list, &hint, &addButton, &foldersButton, &removeButton})
    addChildComponent(hidden);

  // Scanning before the first refreshState lets the previous, next and play buttons start enabled
  // when the library already has songs.
  instrument.rescanLibrary();
  list.updateContent();
  refreshState();
}

MidiPlayerPanel::~MidiPlayerPanel() {
  // The list is destroyed only after this body runs, so it is detached here and never calls back
  // into a panel that is partly gone.
  list.setModel(nullptr);
}

void MidiPlayerPanel::styleLabel(juce::Label& label, juce::Colour colour,
                                 juce::Justification justification) {
  label.setColour(juce::Label::textColourId, colour);
  label.setJustificationType(justification);
  label.setFont(foundation::compat::font(static_cast<float>(kFontHeight)));
  // A scale of 1.0 stops long titles from being squeezed horizontally.
  label.setMinimumHorizontalScale(1.0f);
  // Narrow side borders: "100 % · 120 BPM" fits its 104 pixels on one line.
  label.setBorderSize(juce::BorderSize<int>(0, 2, 0, 2));
  CorvelLookAndFeel::keepOwnFont(label);
}

int MidiPlayerPanel::getPreferredHeight() const noexcept {
  return libraryOpen ? kOpenHeight : kClosedHeight;
}

void MidiPlayerPanel::setLibraryOpen(bool open) {
  // The toggle is synced even when the state doesn't change, because a click has already flipped
  // it. The rescan runs only on a closed-to-open change.
  libraryButton.setToggleState(open, juce::dontSendNotification);
  if (open != libraryOpen) {
    libraryOpen = open;
    if (open) {
      instrument.rescanLibrary();
      list.updateContent();
    }
  }
  refreshState();
  resized();
  // The editor learns of the new getPreferredHeight only through this callback, after the
  // relayout.
  if (onSizeChange)
    onSizeChange();
}

void MidiPlayerPanel::refreshLibrary() {
  instrument.rescanLibrary();
  list.updateContent();
  list.repaint();
}

void MidiPlayerPanel::showMessage(const juce::String& text) {
  // The message outranks the song title in refreshState until openSong succeeds and clears it.
  pendingMessage = text;
  refreshState();
}

int MidiPlayerPanel::currentRow() const {
  const auto song = instrument.getPlayerState().song;
  if (song == nullptr)
    return -1;
  // A loaded file that isn't in the library list also gives -1, since indexOf finds no match.
  return instrument.getLibrarySongs().indexOf(song->file);
}

void MidiPlayerPanel::selectRow(int row) {
  // A negative row deselects everything, so the selection always follows the loaded song.
  if (row >= 0)
    list.selectRow(row);
  else
    list.deselectAllRows();
  list.repaint();
}

void MidiPlayerPanel::openSong(const juce::File& file, bool play) {
  const auto loaded = instrument.loadMidiSong(file);
  if (!loaded) {
    // On failure the previously loaded song stays as it was; only the title changes to the error.
    pendingMessage = failureText(file, loaded.error());
    refreshState();
    return;
  }
  pendingMessage.clear();
  if (play)
    instrument.playSong();
  selectRow(currentRow());
  refreshState();
}

void MidiPlayerPanel::step(int direction) {
  const auto& songs = instrument.getLibrarySongs();
  const int n = songs.size();
  if (n == 0)
    return;
  const int r = currentRow();
  // Wraps in both directions. With n = 5, r = 0 and direction = -1, (-1 % 5 + 5) % 5 gives 4, the
  // last row. With no current row, forward starts at 0 and backward at n - 1.
  const int index = r < 0 ? (direction > 0 ? 0 : n - 1) : ((r + direction) % n + n) % n;
  // The new piece starts only if the player was already playing; otherwise it is just loaded.
  openSong(songs[index], instrument.getPlayerState().playing);
}

void MidiPlayerPanel::previousPiece() {
  step(-1);
}

void MidiPlayerPanel::nextPiece() {
  step(+1);
}

// Pauses when playing. Resumes the loaded song unless another valid row is selected. Otherwise it
// opens and plays the selected row, or row 0. With song row 2 loaded and row 4 selected, row 4
// opens and plays. With an empty library and nothing loaded, nothing happens.
void MidiPlayerPanel::togglePlay() {
  const PlayerState player = instrument.getPlayerState();
  if (player.playing) {
    instrument.pauseSong();
    refreshState();
    return;
  }
  const auto& songs = instrument.getLibrarySongs();
  const int selected = list.getSelectedRow();
  const bool otherPiece = selected >= 0 && selected < songs.size() && selected != currentRow();
  if (player.song != nullptr && !otherPiece) {
    instrument.playSong();
    refreshState();
    return;
  }
  if (!songs.isEmpty())
    openSong(otherPiece ? songs[selected] : songs[0], true);
}

void MidiPlayerPanel::poll() {
  if (instrument.consumeSongFinished()) {
    const int r = currentRow();
    const auto& songs = instrument.getLibrarySongs();
    // Auto-advance stops after the last row, and doesn't happen when the finished song isn't in
    // the library (r is -1).
    if (r >= 0 && r + 1 < songs.size())
      openSong(songs[r + 1], true);
  }
  refreshState();
}

juce::String MidiPlayerPanel::asTime(double seconds) {
  // Negative input counts as 0, and fractions are dropped: 75.9 becomes "1:15".
  const auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
  return juce::String(whole / 60) + ":" + juce::String(whole % 60).paddedLeft('0', 2);
}

void MidiPlayerPanel::refreshState() {
  const PlayerState player = instrument.getPlayerState();
  const auto& songs = instrument.getLibrarySongs();
  const auto& song = player.song;
  const bool playing = player.playing;
  const bool hasSongs = !songs.isEmpty();

  playButton.setVisible(!playing);
  pauseButton.setVisible(playing);
  // Play stays usable with an empty library as long as a song is loaded, because togglePlay can
  // resume it.
  playButton.setEnabled(hasSongs || song != nullptr);
  stopButton.setEnabled(song != nullptr);
  positionSlider.setEnabled(song != nullptr);
  previousButton.setEnabled(hasSongs);
  nextButton.setEnabled(hasSongs);

  juce::String titleText;
  juce::Colour titleColour = theme::textSecondary;
  // Title priority is the pending message in meterHigh colour, then the song title, then a prompt
  // that depends on whether the library has songs.
  if (pendingMessage.isNotEmpty()) {
    titleText = pendingMessage;
    titleColour = theme::meterHigh;
  } else if (song != nullptr) {
    titleText = song->title;
    titleColour = theme::textPrimary;
  } else {
    titleText = hasSongs ? juce::translate("Choose a piece from the library")
                         : juce::translate("MIDI player: drag a MIDI file here");
  }
  title.setText(titleText, juce::dontSendNotification);
  title.setColour(juce::Label::textColourId, titleColour);

  const double length = song != nullptr ? song->lengthSeconds : 0.0;
  // At least 1 second, so the range is never empty. A 0.4 s piece gets 0..1, and no song gets 0..1
  // at value 0.
  positionSlider.setRange(0.0, song != nullptr ? std::max(length, 1.0) : 1.0);
  if (!positionSlider.isMouseButtonDown())
    positionSlider.setValue(player.positionSeconds, juce::dontSendNotification);

  const double speed = player.speed;
  // Times are in wall-clock terms at the current speed. At speed 0.5 a 120 s piece shows a length
  // of "4:00".
  time.setText(asTime(positionSlider.getValue() / speed) + " / " + asTime(length / speed),
               juce::dontSendNotification);
  // With speed 0.75 and a file tempo of 120 BPM, this reads "75 %", then a separator and "90 BPM".
  // Without a song it shows only the percentage.
  juce::String tempo = juce::String(juce::roundToInt(speed * 100.0)) + " %";
  if (song != nullptr)
    tempo << juce::String(juce::CharPointer_UTF8(" \xc2\xb7 "))
          << juce::roundToInt(speed * song->tempoBpm) << " BPM";
  tempoValue.setText(tempo, juce::dontSendNotification);

  const int selected = list.getSelectedRow();
  // Removal is offered only for a valid selected row that isSingleLibraryFile accepts.
  removeButton.setEnabled(selected >= 0 && selected < songs.size() &&
                          instrument.isSingleLibraryFile(songs[selected]));
  hint.setVisible(libraryOpen && !hasSongs);
}

void MidiPlayerPanel::addPaths(const juce::StringArray& paths) {
  juce::File firstFile;
  juce::String failure;
  for (const auto& path : paths) {
    const juce::File file(path);
    const bool folder = file.isDirectory();
    // Folders and files are registered differently. Only the last failure is kept, and the first
    // file registered successfully is remembered for loading.
    const auto added = folder ? instrument.addLibraryFolder(file) : instrument.addLibraryFile(file);
    if (!added)
      failure = failureText(file, added.error());
    else if (!folder && firstFile == juce::File())
      firstFile = file;
  }
  // The rescan has to come before openSong, so currentRow can find the new file in the list and
  // select it. Even when paths is empty, the library still opens.
  refreshLibrary();
  openLibraryAfterAdding();
  if (firstFile != juce::File())
    openSong(firstFile, false);
  if (failure.isNotEmpty())
    pendingMessage = failure;
  refreshState();
}

void MidiPlayerPanel::openLibraryAfterAdding() {
  libraryButton.setToggleState(true, juce::dontSendNotification);
  // addPaths has already rescanned, so an open library only needs its toggle synced.
  if (libraryOpen)
    return;
  libraryOpen = true;
  refreshLibrary();
  refreshState();
  resized();
  if (onSizeChange)
    onSizeChange();
}

void MidiPlayerPanel::chooseFiles() {
  // The chooser is held in a member so it outlives this call while the dialog runs asynchronously.
  chooser = foundation::ui::makeWindowFileChooser(
      juce::translate("Add MIDI files"),
      juce::File::getSpecialLocation(juce::File::userHomeDirectory), "*.mid;*.midi;*.kar", *this);
  chooser->launchAsync(
      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
          juce::FileBrowserComponent::canSelectMultipleItems,
      [safe = juce::Component::SafePointer<MidiPlayerPanel>(this)](const juce::FileChooser& done) {
        // The SafePointer turns null if the panel is deleted before the dialog closes. A cancelled
        // dialog gives no results and changes nothing.
        if (safe == nullptr || done.getResults().isEmpty())
          return;
        juce::StringArray paths;
        for (const auto& file : done.getResults())
          paths.add(file.getFullPathName());
        safe->addPaths(paths);
      });
}

juce::PopupMenu MidiPlayerPanel::buildFolderMenu() const {
  const auto& folders = instrument.getLibraryFolders();
  juce::PopupMenu menu;
  // Item IDs: 1 adds a folder, 2 rescans (disabled when there are no folders), and 100 + i removes
  // folders[i]. folderMenuChosen ignores any other result, including 0 from a dismissed menu.
  menu.addItem(1, juce::translate("Add a folder with MIDI files..."));
  menu.addItem(2, juce::translate("Read the folders again"), !folders.isEmpty());
  if (!folders.isEmpty()) {
    menu.addSectionHeader(juce::translate("Remove from the library"));
    for (int i = 0; i < folders.size(); ++i)
      menu.addItem(100 + i, folders[i]);
  }
  return menu;
}

void MidiPlayerPanel::showFolderMenu() {
  foundation::ui::showMenuInWindow(buildFolderMenu(), foldersButton,
                                   [this](int result) { folderMenuChosen(result); });
}

void MidiPlayerPanel::folderMenuChosen(int result) {
  if (result == 1) {
    chooser = foundation::ui::makeWindowFileChooser(
        juce::translate("Add a folder with MIDI files"),
        juce::File::getSpecialLocation(juce::File::userHomeDirectory), {}, *this);
    chooser->launchAsync(
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
        [safe =
             juce::Component::SafePointer<MidiPlayerPanel>(this)](const juce::FileChooser& done) {
          if (safe != nullptr && done.getResult() != juce::File())
            safe->addPaths({done.getResult().getFullPathName()});
        });
  } else if (result == 2) {
    refreshLibrary();
    refreshState();
  } else if (result >= 100) {
    // A copy, and the index is checked against it. For example, result 101 removes folders[1] only
    // if that index still exists.
    const auto folders = instrument.getLibraryFolders();
    const int index = result - 100;
    if (index < folders.size()) {
      const auto removed = instrument.removeLibraryFolder(juce::File(folders[index]));
      if (!removed)
        pendingMessage = removed.error().message;
    }
    refreshLibrary();
    refreshState();
  }
}

void MidiPlayerPanel::removeSelected() {
  const auto& songs = instrument.getLibrarySongs();
  const int selected = list.getSelectedRow();
  // A missing or stale selection does nothing.
  if (selected < 0 || selected >= songs.size())
    return;
  const auto removed = instrument.removeLibraryFile(songs[selected]);
  if (!removed)
    pendingMessage = removed.error().message;
  refreshLibrary();
  refreshState();
}

int MidiPlayerPanel::getNumRows() {
  return instrument.getLibrarySongs().size();
}

void MidiPlayerPanel::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                       bool selected) {
  const auto& songs = instrument.getLibrarySongs();
  // Rows outside the current song list draw nothing, in case the list lags behind a rescan.
  if (row < 0 || row >= songs.size())
    return;
  if (selected)
    g.fillAll(theme::accentSoft);
  const auto& file = songs[row];
  g.setFont(foundation::compat::font(static_cast<float>(kFontHeight)));
  // The file name takes the left 3/5 and the folder name the rest. At width 300 the name spans x 8
  // to 180 and the folder starts at 188 with 104 pixels.
  const int split = width * 3 / 5;
  g.setColour(row == currentRow() ? theme::accent : theme::textPrimary);
  g.drawText(file.getFileNameWithoutExtension(), 8, 0, split - 8, height,
             juce::Justification::centredLeft, true);
  g.setColour(theme::textSecondary);
  g.drawText(file.getParentDirectory().getFileName(), split + 8, 0, width - split - 16, height,
             juce::Justification::centredLeft, true);
}

void MidiPlayerPanel::listBoxItemDoubleClicked(int row, const juce::MouseEvent&) {
  const auto& songs = instrument.getLibrarySongs();
  if (row >= 0 && row < songs.size())
    openSong(songs[row], true);
}

void MidiPlayerPanel::selectedRowsChanged(int) {
  refreshState();
}

bool MidiPlayerPanel::isInterestedInFileDrag(const juce::StringArray& paths) {
  for (const auto& path : paths) {
    const juce::File file(path);
    // One qualifying path is enough to accept the drag; filesDropped then keeps only the
    // qualifying paths.
    if (file.isDirectory() || MidiLibrary::isMidiFile(file))
      return true;
  }
  return false;
}

void MidiPlayerPanel::fileDragEnter(const juce::StringArray&, int, int) {
  dragHovering = true;
  repaint();
}

void MidiPlayerPanel::fileDragExit(const juce::StringArray&) {
  dragHovering = false;
  repaint();
}

void MidiPlayerPanel::filesDropped(const juce::StringArray& paths, int, int) {
  // The outline is cleared before adding, because fileDragExit isn't counted on after a drop.
  dragHovering = false;
  repaint();
  juce::StringArray taken;
  for (const auto& path : paths) {
    const juce::File file(path);
    if (file.isDirectory() || MidiLibrary::isMidiFile(file))
      taken.add(path);
  }
  addPaths(taken);
}

void MidiPlayerPanel::paint(juce::Graphics& g) {
  g.fillAll(theme::backgroundPanel);
  g.setColour(theme::borderSubtle);
  g.fillRect(0, getHeight() - 1, getWidth(), 1);
  if (dragHovering) {
    g.setColour(theme::accent);
    // A 2-pixel accent outline, inset by 1, marks a drag hovering over the panel.
    g.drawRect(getLocalBounds().reduced(1), 2);
  }
}

void MidiPlayerPanel::resized() {
  // 16-pixel margins on each side. Every min below keeps a narrow panel from getting negative
  // sizes.
  const int inner = std::max(0, getWidth() - 32);

  // Transport row: buttons from the left, the library toggle at the right end.
  juce::Rectangle<int> row(16, 4, inner, kRowHeight - 4);
  const auto slot = [&row](int width) {
    return row.removeFromLeft(std::min(width, row.getWidth()));
  };
  placeIcon(previousButton, slot(kIconSize));
  // Play and pause share one slot; refreshState makes sure only one of them is visible.
  const auto playSlot = slot(kIconSize);
  placeIcon(playButton, playSlot);
  placeIcon(pauseButton, playSlot);
  placeIcon(stopButton, slot(kIconSize));
  placeIcon(nextButton, slot(kIconSize));
  slot(4);
  placeIcon(repeatButton, slot(kIconSize));
  slot(8);
  placeIcon(libraryButton, row.removeFromRight(std::min(kIconSize, row.getWidth())));
  row.removeFromRight(std::min(8, row.getWidth()));
  title.setBounds(row);

  // Position row: time and position from the left, tempo and metronome from the right.
  row = juce::Rectangle<int>(16, kRowHeight, inner, kRowHeight - 4);
  const auto right = [&row](int width) {
    return row.removeFromRight(std::min(width, row.getWidth()));
  };
  // slot captures row by reference, so after row is reassigned it takes from the position row's
  // left end.
  time.setBounds(slot(92));
  metronomeSlider.setBounds(right(64));
  placeIcon(metronomeButton, right(kIconSize));
  right(8);
  tempoValue.setBounds(right(104));
  speedSlider.setBounds(right(120));
  tempoCaption.setBounds(right(52));
  right(4);
  // The position slider gets whatever width is left between the time label and the tempo group.
  positionSlider.setBounds(row);

  // The library below both rows.
  const bool open = libraryOpen;
  for (juce::Component* part :
       std::initializer_list<juce::Component*>{&list, &addButton, &foldersButton, &removeButton})
    part->setVisible(open);
  // The same rule as in refreshState, applied again here because setLibraryOpen and
  // openLibraryAfterAdding relayout after changing libraryOpen.
  hint.setVisible(open && instrument.getLibrarySongs().isEmpty());
  auto area =
      juce::Rectangle<int>(16, kClosedHeight, inner,
                           std::max(0, std::min(getHeight() - kClosedHeight, kLibraryArea) - 8));
  auto column = area.removeFromRight(std::min(kColumnWidth, area.getWidth()));
  for (auto* button : {&addButton, &foldersButton, &removeButton}) {
    // The three buttons stack in 30-pixel cells down the right column, 90 pixels in all.
    auto cell = column.removeFromTop(std::min(kColumnWidth, column.getHeight()));
    button->setBounds(cell.withSizeKeepingCentre(kIconSize, kIconSize));
  }
  list.setBounds(area);
  hint.setBounds(area.reduced(16));
}

} // namespace norva::piano::ui
