// The seeds of the piano's state fuzzers: the real state of every factory preset, each also
// cut short at several lengths and with single bits flipped across it, and a state of a later
// version (a parameter and attributes this one does not know). Shared by the fuzz harness
// (which writes them as its seed corpus) and the unit tests that replay them.
#pragma once

#include "piano/processor/PianoProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <utility>
#include <vector>

namespace norva::piano::testing {

// One seed: a file name and its bytes.
using StateSeed = std::pair<std::string, juce::MemoryBlock>;

// A state of a later version: every parameter of this one at 0.6 of its range, the model
// "2", a parameter and attributes it does not know.
inline juce::MemoryBlock futureState(PianoProcessor& processor) {
  juce::MemoryBlock state;
  processor.getStateInformation(state);
  auto xml =
      juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
  if (xml == nullptr)
    return {};
  xml->setAttribute("formatVersion", 99);
  xml->setAttribute("presetName", "From the future");
  for (auto* child : xml->getChildIterator()) {
    const auto id = child->getStringAttribute("id");
    if (auto* parameter = processor.getParameterState().getParameter(id))
      child->setAttribute("value", parameter->convertFrom0to1(0.6f));
    child->setAttribute("automationLane", 7);
  }
  auto* unknown = xml->createNewChildElement("PARAM");
  unknown->setAttribute("id", "stringResonanceOfTomorrow");
  unknown->setAttribute("value", 0.25);
  xml->createNewChildElement("TUNING")->setAttribute("scala", "12-tet");
  juce::MemoryBlock future;
  juce::AudioProcessor::copyXmlToBinary(*xml, future);
  return future;
}

// Every seed, made with `processor` (its presets are loaded one after the other).
inline std::vector<StateSeed> pianoStateSeeds(PianoProcessor& processor) {
  std::vector<StateSeed> seeds;
  auto& presets = processor.getPresetManager();
  const auto count = static_cast<int>(presets.getPresets().size());
  for (int index = 0; index < count; ++index) {
    if (!presets.getPresets()[static_cast<std::size_t>(index)].isFactory)
      continue;
    if (!presets.load(index))
      continue;
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    const std::string name = "preset_" + std::to_string(index);
    const auto size = state.getSize();
    seeds.emplace_back(name, state);
    // Cut short: inside the header, just after it, at a quarter, half, and one byte short.
    for (std::size_t length : {std::size_t{4}, std::size_t{9}, size / 4, size / 2, size - 1})
      seeds.emplace_back(name + "_cut_" + std::to_string(length),
                         juce::MemoryBlock(state.getData(), std::min(length, size)));
    // One bit flipped at 24 places spread over the whole chunk, header included.
    for (std::size_t k = 0; k < 24; ++k) {
      juce::MemoryBlock flipped(state);
      const std::size_t at = (k * (size - 1)) / 23;
      static_cast<char*>(flipped.getData())[at] ^= static_cast<char>(1 << (k % 8));
      seeds.emplace_back(name + "_flip_" + std::to_string(at), flipped);
    }
  }
  seeds.emplace_back("future_version", futureState(processor));
  return seeds;
}

} // namespace norva::piano::testing
