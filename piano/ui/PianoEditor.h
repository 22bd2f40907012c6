// The piano's window: a header with the title, the preset bar, the transpose control and the
// language buttons, the MIDI player band, and the scrolling control panel.
#pragma once

#include "foundation/i18n/Language.h"
#include "foundation/ui/PanelView.h"
#include "foundation/ui/PresetBar.h"
#include "foundation/ui/RefreshClock.h"
#include "piano/processor/PianoControl.h"
#include "piano/ui/ComputerKeyboard.h"
#include "piano/ui/CorvelLookAndFeel.h"
#include "piano/ui/MidiPlayerPanel.h"
#include "piano/ui/TransposeControl.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace norva::piano::ui {

// The piano's window on the instrument behind a PianoControl. Rebuilds its panel when the model
// or the language changes.
class PianoEditor : public juce::AudioProcessorEditor,
                    public juce::FileDragAndDropTarget,
                    public juce::AudioProcessorValueTreeState::Listener,
                    public juce::AsyncUpdater,
                    public juce::FocusChangeListener {
public:
  // Height of the header, pixels.
  static constexpr int kHeaderHeight = 40;
  // Narrowest panel; a narrower one is widened.
  static constexpr int kMinimumPanelWidth = 760;
  // The panel area never shrinks below this, pixels.
  static constexpr int kMinimumViewHeight = 240;
  // Room left on the screen for the window's title and the desktop's bars, pixels.
  static constexpr int kScreenMargin = 60;
  // Thickness of the panel's scroll bar, pixels.
  static constexpr int kScrollBarThickness = 12;
  // Delay before a tooltip shows in the standalone app, ms.
  static constexpr int kTooltipDelayMs = 700;
  // How often a model change made on another thread (host automation) is looked for while the
  // window is on screen, Hz; the instrument's check of its responses rides along.
  static constexpr int kModelPollHz = 10;

  // The window of the instrument behind `control` (the processor that owns its parameter
  // state), sized to its panel and the screen.
  explicit PianoEditor(PianoControl& control);
  ~PianoEditor() override;

  // A `model` change from any thread: rebuild the panel later on the message thread. On
  // another thread (the audio thread under automation) it only sets a flag, since posting a
  // message locks and may allocate; the editor's poll picks the flag up.
  void parameterChanged(const juce::String& parameterId, float newValue) override;
  // Rebuilds the panel when the model changed on another thread; carries the instrument's
  // check of its responses (PianoControl::carryResponseCheck).
  void poll();
  // What calls poll.
  foundation::ui::RefreshClock& getRefreshClock() noexcept { return clock; }
  // Rebuilds the panel.
  void handleAsyncUpdate() override;

  // Stores the language for every Norva program and shows it; nothing changes on failure.
  void chooseLanguage(foundation::i18n::Language language);
  // Shows the current language: buttons, transpose texts, a new player band and panel.
  void languageChanged();
  // A new panel of the piano's description (describePianoPanel), at the same scroll position.
  void rebuildPanel();
  // Re-translates the panel's captions and choice lists.
  void translateChoices();
  // Sizes the window to the panel, the player band and the screen, at the zoom. Called at
  // the start, on a zoom and when the player band changes height; a new panel (another model
  // or language) keeps the window's size.
  void updateSize();
  // Scales the whole window by `zoom` (0.75 to 2), keeps it for this program and resizes.
  void setZoom(float zoom);
  // The zoom now.
  float getZoom() const noexcept { return zoom; }
  // The largest zoom at which the whole window fits on its screen.
  void fitToScreen();
  // The zoom menu: the steps and "Fit to screen".
  void showZoomMenu();
  // Whether a size given from outside (a host's frame, the app's window) sets the zoom from
  // its width; on in the plug-ins and the app.
  void setZoomFollowsSize(bool follows) noexcept { zoomFollowsSize = follows; }
  // The button showing the zoom, which opens the zoom menu.
  juce::TextButton& getZoomButton() noexcept { return zoomButton; }
  // Item id of "Fit to screen" in the zoom menu.
  static constexpr int kFitItem = 100;
  // A height limit in place of the screen's (0 or less: the screen decides).
  void setMaximumHeight(int height);

  // Any folder or MIDI file dropped on the window goes to the player band.
  bool isInterestedInFileDrag(const juce::StringArray& files) override;
  // Hands the files to the player band.
  void filesDropped(const juce::StringArray& files, int x, int y) override;

  // The zoom from a size given from outside, then the layout.
  void resized() override;
  // Background and header.
  void paint(juce::Graphics& g) override;
  // The focus ring around the part the keyboard reached.
  void paintOverChildren(juce::Graphics& g) override;
  // Follows the keyboard focus: a ring around a part of the window reached by the keyboard
  // (not by a click), scrolled into view when it is in the panel.
  void globalFocusChanged(juce::Component* focused) override;
  // The part the focus ring surrounds, or null.
  juce::Component* getFocusRingTarget() const noexcept { return ringed.getComponent(); }

  // The viewport scrolling the panel.
  juce::Viewport& getScroller() noexcept { return scroller; }
  // The transpose control.
  TransposeControl& getTransposeControl() noexcept { return transpose; }
  // The player band.
  ui::MidiPlayerPanel& getMidiPlayerPanel() noexcept { return *playerPanel; }
  // The panel, or null before the first build.
  foundation::ui::PanelView* getPanelView() noexcept { return panelView.get(); }
  // The preset bar.
  foundation::ui::PresetBar& getPresetBar() noexcept { return presetBar; }
  // The language buttons, English first.
  juce::TextButton& getLanguageButton(size_t index) noexcept { return *languageButtons[index]; }
  // The title label; a click on it opens the about panel.
  juce::Label& getTitle() noexcept { return title; }
  // Opens the about panel (name, version, credits) in a bubble below the title.
  void showAbout();
  // Panel rebuilds so far.
  int getRebuildCount() const noexcept { return rebuilds; }
  // Whether the editor has a tooltip window of its own: only in the standalone app, and only
  // while the mouse is over the window (the tooltip window looks at the mouse eight times a
  // second).
  bool hasOwnTooltipWindow() const noexcept { return tooltips != nullptr; }

  // Plays from the computer keyboard (on in the standalone app, where no host takes the keys).
  void setComputerKeyboardOn(bool on);
  // The computer keyboard's notes, and the label showing its octave.
  ComputerKeyboard& getComputerKeyboard() noexcept { return computerKeys; }
  juce::Label& getOctaveLabel() noexcept { return octaveLabel; }
  // Letters play notes, Z and X move the octave.
  bool keyPressed(const juce::KeyPress& key) override;
  // Letters let go end their notes.
  bool keyStateChanged(bool isKeyDown) override;
  // Once on screen with the computer keyboard on, the window takes the keys unless a part of
  // it has them.
  void visibilityChanged() override;

  // The mouse came over the editor or one of its parts: the standalone app's tooltips start.
  void mouseEnter(const juce::MouseEvent& e) override;
  // The mouse left a part: the tooltips stop once it has left the editor.
  void mouseExit(const juce::MouseEvent& e) override;

private:
  // Everything the window shows, at its natural size, scaled by the zoom.
  class Body : public juce::Component {
  public:
    // Background and header.
    void paint(juce::Graphics& g) override;
  };

  void stopTooltipsOutside();
  // Header, player band, panel inside the body.
  void layOut();
  int naturalPanelWidth() const;
  juce::Rectangle<int> naturalSize() const;
  juce::Rectangle<int> screenArea() const;

  // The title: a label that opens the about panel when clicked.
  class TitleLabel : public juce::Label {
  public:
    std::function<void()> onClick;
    void mouseUp(const juce::MouseEvent& e) override;
  };

  PianoControl& instrument;
  ui::CorvelLookAndFeel lookAndFeel;
  Body body;
  juce::TextButton zoomButton;
  float zoom = 1.0f;
  bool sized = false;           // the window has had its first size
  bool sizing = false;          // the window is setting its own size
  bool zoomFollowsSize = false; // a size from outside sets the zoom
  ComputerKeyboard computerKeys;
  bool computerKeysOn = false;
  juce::Label octaveLabel;
  TitleLabel title;
  foundation::ui::PresetBar presetBar;
  std::unique_ptr<ui::MidiPlayerPanel> playerPanel;
  TransposeControl transpose;
  std::unique_ptr<foundation::ui::PanelView> panelView;
  juce::Viewport scroller;
  std::array<std::unique_ptr<juce::TextButton>, foundation::i18n::kAllLanguages.size()>
      languageButtons;
  int maximumHeight = 0;
  int rebuilds = 0;
  std::atomic<bool> modelChangedElsewhere{false};
  // The thread the editor was made on, the message thread (the framework's own query of it
  // takes a lock).
  juce::Thread::ThreadID messageThread = juce::Thread::getCurrentThreadId();
  std::unique_ptr<juce::TooltipWindow> tooltips;
  juce::Component::SafePointer<juce::Component> ringed;
  bool ownsTooltips = false;
  foundation::ui::RefreshClock clock;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PianoEditor)
};

} // namespace norva::piano::ui
