// Renders a script of timed MIDI events and parameter moves through a processor in host
// blocks of a chosen size, as a host would: each event lands in the block that holds its
// sample, at its own position; parameters move before the block that holds their time.
#pragma once

#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace norva::piano::testing {

// One step of a script: a MIDI message, or a parameter set to a plain value, at a sample.
struct ScriptStep {
  std::int64_t at = 0;       // sample
  juce::MidiMessage message; // sent when `parameter` is null
  const char* parameter = nullptr;
  float value = 0.0f;
};

// A MIDI step.
inline ScriptStep midiAt(std::int64_t at, const juce::MidiMessage& message) {
  return {at, message, nullptr, 0.0f};
}

// A parameter step.
inline ScriptStep parameterAt(std::int64_t at, const char* id, float plain) {
  return {at, juce::MidiMessage(), id, plain};
}

// Renders `length` samples of the script (steps in time order) in blocks of `blockSize` and
// returns the stereo output.
inline juce::AudioBuffer<float> renderScript(PianoProcessor& processor,
                                             const std::vector<ScriptStep>& script,
                                             std::int64_t length, int blockSize) {
  juce::AudioBuffer<float> output(2, static_cast<int>(length));
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::MidiBuffer midi;
  std::size_t next = 0;
  for (std::int64_t start = 0; start < length; start += blockSize) {
    const int n = static_cast<int>(std::min<std::int64_t>(blockSize, length - start));
    midi.clear();
    for (; next < script.size() && script[next].at < start + n; ++next) {
      const ScriptStep& step = script[next];
      if (step.parameter != nullptr)
        setParameter(processor, step.parameter, step.value);
      else
        midi.addEvent(step.message, static_cast<int>(std::max<std::int64_t>(step.at - start, 0)));
    }
    buffer.setSize(2, n, false, false, true);
    buffer.clear();
    processor.processBlock(buffer, midi);
    for (int channel = 0; channel < 2; ++channel)
      output.copyFrom(channel, static_cast<int>(start), buffer, channel, 0, n);
  }
  return output;
}

// A processor at `rate` for host blocks of `blockSize`, with its responses in place.
inline std::unique_ptr<PianoProcessor> preparedProcessor(double rate, int blockSize) {
  auto processor = std::make_unique<PianoProcessor>();
  processor->setPlayConfigDetails(0, 2, rate, blockSize);
  processor->prepareToPlay(rate, blockSize);
  EXPECT_TRUE(processor->getBody().responsesReady());
  return processor;
}

} // namespace norva::piano::testing
