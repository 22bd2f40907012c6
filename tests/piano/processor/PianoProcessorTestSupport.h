// Helpers for the processor's tests: a processor whose user files live in a scratch folder,
// parameter setting, rendering in host blocks, and comparison of engine output.
#pragma once

#include "piano/processor/PianoProcessor.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

namespace norva::piano::testing {

// Points the user application-data folder at a scratch folder for the lifetime of the
// object, so a processor sees no user presets or MIDI library and writes nothing of the
// user's. The framework finds that folder below the home folder (it does not read
// XDG_CONFIG_HOME), so both are moved: HOME to the scratch folder, the configuration folder
// to its ".config".
class ScopedConfigFolder {
public:
  ScopedConfigFolder() {
    configFolder.createDirectory();
    for (auto& [name, previous, value] : variables) {
      if (const char* old = std::getenv(name))
        previous = old;
      ::setenv(name, value.getFullPathName().toRawUTF8(), 1);
    }
  }
  ~ScopedConfigFolder() {
    for (auto& [name, previous, value] : variables) {
      if (previous)
        ::setenv(name, previous->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }
  ScopedConfigFolder(const ScopedConfigFolder&) = delete;
  ScopedConfigFolder& operator=(const ScopedConfigFolder&) = delete;

  // The scratch configuration folder (the user application-data folder).
  const juce::File& folder() const { return configFolder; }

private:
  norva::testing::ScratchFolder scratch;
  juce::File configFolder = scratch.child(".config");
  std::tuple<const char*, std::optional<std::string>, juce::File> variables[2] = {
      {"HOME", std::nullopt, scratch.get()}, {"XDG_CONFIG_HOME", std::nullopt, configFolder}};
};

// Sets a parameter to a plain value, as a host or the user interface does.
inline void setParameter(PianoProcessor& processor, const char* id, float plain) {
  auto* parameter = processor.getParameterState().getParameter(id);
  ASSERT_NE(parameter, nullptr) << id;
  parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

// Plays `total` samples through a prepared processor in host blocks of `blockSize`, as a host
// does; `events` puts the MIDI of each block (its first sample `start`, `length` long) into the
// block's buffer at positions within the block.
inline juce::AudioBuffer<float>
renderInBlocks(PianoProcessor& processor, int total, int blockSize,
               const std::function<void(juce::MidiBuffer&, int start, int length)>& events) {
  juce::AudioBuffer<float> output(2, total);
  juce::AudioBuffer<float> block(2, blockSize);
  juce::MidiBuffer midi;
  for (int start = 0; start < total; start += blockSize) {
    const int length = std::min(blockSize, total - start);
    midi.clear();
    events(midi, start, length);
    block.setSize(2, length, false, false, true);
    block.clear();
    processor.processBlock(block, midi);
    for (int channel = 0; channel < 2; ++channel)
      output.copyFrom(channel, start, block, channel, 0, length);
  }
  return output;
}

// Renders `sections` engine sections of 256 samples from both engines and tells whether
// all eight signals are identical, sample for sample.
inline bool enginesAgree(PianoEngine& a, PianoEngine& b, int sections = 24) {
  for (int s = 0; s < sections; ++s) {
    const auto x = a.renderSection(256);
    const auto y = b.renderSection(256);
    const std::span<float> left[] = {x.soundboardLeft, x.soundboardRight, x.zones[0],
                                     x.zones[1],       x.zones[2],        x.zones[3],
                                     x.directLeft,     x.directRight};
    const std::span<float> right[] = {y.soundboardLeft, y.soundboardRight, y.zones[0],
                                      y.zones[1],       y.zones[2],        y.zones[3],
                                      y.directLeft,     y.directRight};
    for (std::size_t i = 0; i < 8; ++i)
      if (left[i].size() != right[i].size() ||
          std::memcmp(left[i].data(), right[i].data(), left[i].size_bytes()) != 0)
        return false;
  }
  return true;
}

} // namespace norva::piano::testing
