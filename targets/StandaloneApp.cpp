// The Norva Corvel app: the framework's standalone window around the piano, with what a
// Linux desktop expects of an app besides. It opens a MIDI file given on its command line
// (the desktop entry passes one) in the player; it stores its state when ended by SIGTERM or
// SIGINT (logout, kill, Ctrl+C) exactly as when closed by its button; it restores the
// window's size with its position; and when no audio device is open, or the device stops
// (the JACK server went away), a line at the top of the window says so and opens the audio
// settings when clicked; the settings say what to do when they list no device.
#include "foundation/JuceCompat.h"
#include "foundation/ui/RefreshClock.h"
#include "piano/processor/PianoProcessor.h"
#include "piano/ui/CorvelLookAndFeel.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>
#include <csignal>

namespace norva::products {
namespace {

// Settings keys of the window's size, next to the framework's "windowX" and "windowY".
constexpr const char* kWidthKey = "windowWidth";
constexpr const char* kHeightKey = "windowHeight";
// Height of the audio status line, pixels.
constexpr int kStatusHeight = 24;
// How often the app looks for a termination signal and at the audio device, Hz (on the
// window's refreshes, which the framework runs anyway).
constexpr double kPollHz = 5.0;

// The signal that asked the app to end, 0 while none has. Set by the handler only.
std::atomic<int> pendingSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onTerminationSignal(int signal) {
  pendingSignal.store(signal);
}

void installTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// The line shown while no audio device plays; a click opens the audio settings.
class AudioStatusLine final : public juce::Component {
public:
  explicit AudioStatusLine(std::function<void()> openSettingsToUse)
      : openSettings(std::move(openSettingsToUse)) {
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
  }
  void setText(const juce::String& newText) {
    if (text != newText) {
      text = newText;
      repaint();
    }
  }
  void paint(juce::Graphics& g) override {
    g.fillAll(juce::Colour(0xffb3261e));
    g.setColour(juce::Colours::white);
    g.setFont(foundation::compat::font(14.0f));
    g.drawFittedText(text, getLocalBounds().reduced(8, 0), juce::Justification::centredLeft, 1);
  }
  void mouseUp(const juce::MouseEvent&) override { openSettings(); }

private:
  std::function<void()> openSettings;
  juce::String text;
};

// True when no device type offers any audio output device.
bool noOutputDevices(juce::AudioDeviceManager& manager) {
  for (auto* type : manager.getAvailableDeviceTypes())
    if (!type->getDeviceNames(false).isEmpty())
      return false;
  return true;
}

// The audio and MIDI settings: the framework's device selector, with a word on what to do
// when it lists no device.
class AudioSettings final : public juce::Component {
public:
  explicit AudioSettings(juce::AudioDeviceManager& manager)
      : selector(manager, 0, 0, 0, 2, true, false, true, false) {
    note.setText(
        juce::translate("No audio device was found. Check that the sound card is connected and "
                        "that no other program holds it, or start the JACK server (or PipeWire "
                        "with its JACK support) and choose JACK above."),
        juce::dontSendNotification);
    note.setJustificationType(juce::Justification::topLeft);
    note.setVisible(noOutputDevices(manager));
    addChildComponent(note);
    addAndMakeVisible(selector);
    setSize(500, 550);
  }
  void resized() override {
    auto area = getLocalBounds().reduced(8);
    if (note.isVisible())
      note.setBounds(area.removeFromBottom(kNoteHeight));
    selector.setBounds(area);
  }

private:
  static constexpr int kNoteHeight = 64; // three lines of the note
  juce::Label note;
  juce::AudioDeviceSelectorComponent selector;
};

class AppWindow final : public juce::StandaloneFilterWindow {
public:
  AppWindow(const juce::String& title, juce::PropertySet* settings)
      : StandaloneFilterWindow(title,
                               juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                                   juce::ResizableWindow::backgroundColourId),
                               settings, false),
        status([this] { showAudioSettings(); }), clock(*this, kPollHz, [this] { poll(); }) {
    Component::addChildComponent(status);
    restoreSize();
  }

  ~AppWindow() override {
    clock.setRate(0.0);
    if (auto* settings = pluginHolder->settings.get()) {
      settings->setValue(kWidthKey, getWidth());
      settings->setValue(kHeightKey, getHeight() - (statusShown ? kStatusHeight : 0));
    }
  }

  // The piano inside, when there is one.
  piano::PianoProcessor* getPiano() const {
    return dynamic_cast<piano::PianoProcessor*>(getAudioProcessor());
  }

  // The status line, while shown, sits between the title bar and the editor.
  juce::BorderSize<int> getContentComponentBorder() NORVA_CONTENT_BORDER_CONST override {
    auto border = DocumentWindow::getContentComponentBorder();
    if (statusShown)
      border.setTop(border.getTop() + kStatusHeight);
    return border;
  }

  void resized() override {
    StandaloneFilterWindow::resized();
    const auto border = DocumentWindow::getContentComponentBorder();
    status.setBounds(border.getLeft(), border.getTop(), getWidth() - border.getLeftAndRight(),
                     kStatusHeight);
  }

private:
  AudioStatusLine status;
  bool statusShown = false;
  foundation::ui::RefreshClock clock;

  // The Options button's menu, as the framework's, with the app's own audio settings.
  void buttonClicked(juce::Button*) override {
    juce::PopupMenu menu;
    menu.addItem(1, TRANS("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem(2, TRANS("Save current state..."));
    menu.addItem(3, TRANS("Load a saved state..."));
    menu.addSeparator();
    menu.addItem(4, TRANS("Reset to default state"));
    menu.showMenuAsync(juce::PopupMenu::Options(),
                       [safe = juce::Component::SafePointer<AppWindow>(this)](int result) {
                         if (safe == nullptr || result == 0)
                           return;
                         if (result == 1)
                           safe->showAudioSettings();
                         else
                           safe->handleMenuResult(result);
                       });
  }

  void showAudioSettings() {
    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned(new AudioSettings(getDeviceManager()));
    options.dialogTitle = TRANS("Audio/MIDI Settings");
    options.dialogBackgroundColour =
        options.content->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.launchAsync();
  }

  // Shows or hides the status line; the window grows or shrinks by it, the editor keeps its
  // size.
  void showStatus(bool shown) {
    if (shown == statusShown)
      return;
    statusShown = shown;
    status.setVisible(shown);
    if (auto* content = getContentComponent())
      setSize(content->getWidth() + getContentComponentBorder().getLeftAndRight(),
              content->getHeight() + getContentComponentBorder().getTopAndBottom());
    resized();
  }

  // A resizable editor gets back the size the window last had.
  void restoreSize() {
    auto* settings = pluginHolder->settings.get();
    if (settings == nullptr || !isResizable())
      return;
    const int width = settings->getIntValue(kWidthKey, 0);
    const int height = settings->getIntValue(kHeightKey, 0);
    if (width > 0 && height > 0)
      setBoundsConstrained(getBounds().withSize(width, height));
  }

  // The framework's Options button, in the current language.
  void translateOptionsButton() {
    for (auto* child : getChildren())
      if (auto* button = dynamic_cast<juce::TextButton*>(child))
        if (button->getButtonText() != juce::translate("Options"))
          button->setButtonText(juce::translate("Options"));
  }

  void poll() {
    translateOptionsButton();
    if (pendingSignal.load() != 0) {
      clock.setRate(0.0);
      if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
      return;
    }
    auto* device = getDeviceManager().getCurrentAudioDevice();
    const bool playing = device != nullptr && device->isOpen() && device->isPlaying();
    if (!playing)
      status.setText(device == nullptr
                         ? juce::translate("No audio device is open: click here to choose one "
                                           "in the audio settings")
                         : juce::translate("The audio device has stopped: click here to open "
                                           "the audio settings"));
    showStatus(!playing);
  }
};

class StandaloneApp final : public juce::JUCEApplication {
public:
  StandaloneApp() {
    juce::PropertiesFile::Options options;
    options.applicationName = getApplicationName();
    options.filenameSuffix = ".settings";
    options.folderName = "~/.config";
    properties.setStorageParameters(options);
  }

  const juce::String getApplicationName() override { return JucePlugin_Name; }
  const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
  bool moreThanOneInstanceAllowed() override { return true; }
  void anotherInstanceStarted(const juce::String&) override {}

  void initialise(const juce::String& commandLine) override {
    installTerminationHandlers();
    // Everything the app shows outside the editor (its Options menu, the audio settings,
    // file choosers, message boxes) in the piano's look.
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    window = std::make_unique<AppWindow>(getApplicationName(), properties.getUserSettings());
    window->setVisible(true);
    openFromCommandLine(commandLine);
  }

  void shutdown() override {
    window = nullptr;
    properties.saveIfNeeded();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
  }

  // The close button, a termination signal and the desktop's quit request all end here.
  void systemRequestedQuit() override {
    if (window != nullptr)
      window->pluginHolder->savePluginState();
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents()) {
      juce::Timer::callAfterDelay(100, [] {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
          app->systemRequestedQuit();
      });
      return;
    }
    quit();
  }

private:
  piano::ui::CorvelLookAndFeel look;
  juce::ApplicationProperties properties;
  std::unique_ptr<AppWindow> window;

  // Loads the first MIDI file named on the command line into the player, ready to play.
  void openFromCommandLine(const juce::String& commandLine) {
    auto* piano = window->getPiano();
    if (piano == nullptr)
      return;
    for (const auto& argument : juce::StringArray::fromTokens(commandLine, true)) {
      const auto path = argument.unquoted();
      if (path.startsWith("-"))
        continue;
      const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
      const auto loaded = piano->loadMidiSong(file);
      if (!loaded)
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon,
                                               getApplicationName(), loaded.error().message);
      return;
    }
  }
};

} // namespace
} // namespace norva::products

JUCE_CREATE_APPLICATION_DEFINE(norva::products::StandaloneApp)
