// Small helpers for the foundation's tests: a scratch folder and a processor that only
// holds a parameter tree.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <sys/resource.h>

namespace norva::testing {

// The source tree: found from this header's own path, or else by walking up from the
// working directory to the folder that holds foundation/translations/de.txt.
inline juce::File repositoryRoot() {
  const auto isRoot = [](const juce::File& folder) {
    return folder.getChildFile("foundation/translations/de.txt").existsAsFile();
  };
  const auto fromHeader = juce::File::getCurrentWorkingDirectory()
                              .getChildFile(__FILE__)
                              .getParentDirectory()
                              .getParentDirectory()
                              .getParentDirectory();
  if (isRoot(fromHeader))
    return fromHeader;
  for (auto folder = juce::File::getCurrentWorkingDirectory(); !folder.isRoot();
       folder = folder.getParentDirectory())
    if (isRoot(folder))
      return folder;
  return fromHeader;
}

// A fresh empty folder below the system's temporary folder, removed with its content. The
// name is made and the folder created in one step (mkdtemp), so test processes running side
// by side never share a folder.
class ScratchFolder {
public:
  ScratchFolder() : folder(makeUnique()) {}
  ~ScratchFolder() { folder.deleteRecursively(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder.
  const juce::File& get() const { return folder; }
  // A child of the folder.
  juce::File child(const juce::String& name) const { return folder.getChildFile(name); }

private:
  static juce::File makeUnique() {
    const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
    base.createDirectory();
    std::string pattern = base.getChildFile("norva-test-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot create a scratch folder in " +
                               base.getFullPathName().toStdString());
    return juce::File(juce::String(pattern));
  }

  juce::File folder;
};

// Limits the size of files this process may write, as a full disk would: writes beyond the
// limit fail (with EFBIG; the signal that would end the process is ignored meanwhile).
class ScopedFileSizeLimit {
public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
  }

private:
  rlimit previous{};
  void (*previousHandler)(int) = nullptr;
};

// An audio processor that holds a parameter tree with state type "PARAMETERS" and nothing
// else.
class TreeProcessor : public juce::AudioProcessor {
public:
  explicit TreeProcessor(juce::AudioProcessorValueTreeState::ParameterLayout layout)
      : tree(*this, nullptr, "PARAMETERS", std::move(layout)) {}

  const juce::String getName() const override { return "Test"; }
  void prepareToPlay(double, int) override {}
  void releaseResources() override {}
  void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
  double getTailLengthSeconds() const override { return 0.0; }
  bool acceptsMidi() const override { return false; }
  bool producesMidi() const override { return false; }
  juce::AudioProcessorEditor* createEditor() override { return nullptr; }
  bool hasEditor() const override { return false; }
  int getNumPrograms() override { return 1; }
  int getCurrentProgram() override { return 0; }
  void setCurrentProgram(int) override {}
  const juce::String getProgramName(int) override { return {}; }
  void changeProgramName(int, const juce::String&) override {}
  void getStateInformation(juce::MemoryBlock&) override {}
  void setStateInformation(const void*, int) override {}

  // The plain value of a parameter.
  float value(const char* id) const { return tree.getRawParameterValue(id)->load(); }
  // Sets a parameter to a plain value.
  void set(const char* id, float plain) {
    auto* parameter = tree.getParameter(id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
  }

  juce::AudioProcessorValueTreeState tree;
};

// The small parameter set of the preset fuzzer and of the replay of its corpus.
inline juce::AudioProcessorValueTreeState::ParameterLayout presetFuzzLayout() {
  juce::AudioProcessorValueTreeState::ParameterLayout result;
  result.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"volume", 1}, "Volume", juce::NormalisableRange<float>(-24, 12, 0.1f), 0));
  result.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"trebleDamping", 1}, "Treble damping",
      juce::NormalisableRange<float>(0.25f, 4, 0, 0.43068f), 1));
  result.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{"model", 1}, "Model",
                                                          juce::StringArray{"A", "B", "C"}, 0));
  result.add(
      std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"compOn", 1}, "Comp", false));
  result.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{"transpose", 1},
                                                       "Transpose", -24, 24, 0));
  return result;
}

} // namespace norva::testing
