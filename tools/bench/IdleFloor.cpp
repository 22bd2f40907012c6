// What the framework alone costs while nothing happens: one empty window about the size of the
// piano's and an audio device whose callback writes silence, nothing else. tools/idle-cpu.sh
// measures it with `--app build/tools/norva-idle-floor`, beside the app itself.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace {

// Writes silence into every output channel.
class Silence final : public juce::AudioIODeviceCallback {
public:
  void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs,
                                        int channels, int samples,
                                        const juce::AudioIODeviceCallbackContext&) override {
    for (int c = 0; c < channels; ++c)
      if (outputs[c] != nullptr)
        juce::FloatVectorOperations::clear(outputs[c], samples);
  }
  void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
  void audioDeviceStopped() override {}
};

// An empty window that quits the app when closed.
class EmptyWindow final : public juce::DocumentWindow {
public:
  EmptyWindow()
      : DocumentWindow("Norva Idle Floor", juce::Colours::black, DocumentWindow::closeButton) {
    setUsingNativeTitleBar(true);
    centreWithSize(1100, 720);
    setVisible(true);
  }
  void closeButtonPressed() override { juce::JUCEApplication::quit(); }
};

// The window and the silent device, nothing else.
class IdleFloor final : public juce::JUCEApplication {
public:
  const juce::String getApplicationName() override { return "Norva Idle Floor"; }
  const juce::String getApplicationVersion() override { return "1"; }
  void initialise(const juce::String&) override {
    // The first device type with a device, as the app's first start picks it (JACK under the
    // measuring script); stereo out, nothing in.
    const juce::String error = devices.initialiseWithDefaultDevices(0, 2);
    if (error.isNotEmpty())
      juce::Logger::writeToLog("norva-idle-floor: no audio device: " + error);
    devices.addAudioCallback(&silence);
    window = std::make_unique<EmptyWindow>();
  }
  void shutdown() override {
    window.reset();
    devices.removeAudioCallback(&silence);
  }

private:
  juce::AudioDeviceManager devices;
  Silence silence;
  std::unique_ptr<EmptyWindow> window;
};

// The framework's entry point makes the app through this.
juce::JUCEApplicationBase* createIdleFloor() {
  return new IdleFloor();
}

} // namespace

int main(int argc, char* argv[]) {
  juce::JUCEApplicationBase::createInstance = &createIdleFloor;
  return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
