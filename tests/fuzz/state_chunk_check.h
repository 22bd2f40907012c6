// The checks of the state chunk fuzzers, shared with the unit tests that replay their corpus:
// restoring any bytes never crashes, leaves every parameter finite and inside its range,
// changes nothing (and says so) when the chunk is not a state chunk of the tree, and leaves a
// state that survives saving and restoring unchanged.
#pragma once

#include "foundation/StateChunk.h"
#include "foundation/presets/PresetState.h"
#include "tests/foundation/TestPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace norva::testing {

// Restores the bytes into the processor (after moving every parameter to 0.3 of its travel
// and naming the preset "before") and checks the outcome; `copy` (another processor of the
// same kind) takes the restored state once more. Empty when all holds, else what failed.
// A processor that reports unreadable states (getStateProblem) must report exactly those.
template <typename Processor>
std::string checkStateChunk(Processor& processor, Processor& copy, const uint8_t* data,
                            size_t size) {
  auto& tree = processor.getParameterState();
  for (auto* each : processor.getParameters())
    each->setValueNotifyingHost(0.3f);
  tree.state.setProperty("presetName", "before", nullptr);
  juce::MemoryBlock before;
  processor.getStateInformation(before);

  const int length = static_cast<int>(std::min<size_t>(size, 1u << 30));
  const auto text = foundation::chunkText(data, length);
  const bool isStateChunk = text.has_value() && foundation::presets::parseStateXml(
                                                    *text, tree.state.getType()) != nullptr;
  processor.setStateInformation(data, length);

  for (auto* each : processor.getParameters()) {
    auto* ranged = static_cast<juce::RangedAudioParameter*>(each);
    const float value = processor.parameter(ranged->paramID)->load();
    if (!std::isfinite(value) || value < ranged->getNormalisableRange().start ||
        value > ranged->getNormalisableRange().end)
      return "parameter out of range: " + ranged->paramID.toStdString();
  }
  if constexpr (requires { processor.getStateProblem(); }) {
    if (processor.getStateProblem().isEmpty() != isStateChunk)
      return isStateChunk ? "a state that was read is reported as unreadable"
                          : "an unreadable state is not reported";
  }

  juce::MemoryBlock after;
  processor.getStateInformation(after);
  if (!isStateChunk)
    return after == before ? std::string() : "a chunk that is not a state changed the state";

  copy.setStateInformation(after.getData(), static_cast<int>(after.getSize()));
  juce::MemoryBlock again;
  copy.getStateInformation(again);
  if (again != after)
    return "the restored state does not survive saving and restoring";
  return {};
}

// checkStateChunk with a fresh test processor as the copy.
inline std::string checkStateChunk(TestPlugin& processor, const uint8_t* data, size_t size) {
  TestPlugin copy;
  return checkStateChunk(processor, copy, data, size);
}

} // namespace norva::testing
