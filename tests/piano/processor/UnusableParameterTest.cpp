// A host may hand a parameter a value that is not a number, and the framework stores it as
// it is. The processor then plays that parameter at its default value: the instrument sounds
// as it does at its defaults, never silent, never with NaN in its output.
#include "tests/piano/processor/ScriptedRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace norva::piano {
namespace {

using testing::midiAt;
using testing::ScriptStep;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

std::vector<ScriptStep> chord() {
  std::vector<ScriptStep> script;
  for (int note : {48, 55, 64, 72})
    script.push_back(midiAt(100, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(90))));
  script.push_back(midiAt(200, juce::MidiMessage::controllerEvent(1, 64, 127)));
  script.push_back(midiAt(30000, juce::MidiMessage::noteOff(1, 55)));
  return script;
}

TEST(UnusableParameter, EveryParameterNotANumberPlaysAsItsDefault) {
  testing::ScopedConfigFolder config;
  auto reference = testing::preparedProcessor(kRate, kBlock);
  auto damaged = testing::preparedProcessor(kRate, kBlock);
  for (auto* parameter : damaged->getParameters())
    parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
  // The framework itself turns a choice's NaN into one of its choices; the reference plays
  // that choice too.
  for (const auto& spec : kParameterTable)
    if (spec.kind == ParameterKind::modelChoice || spec.kind == ParameterKind::lidChoice ||
        spec.kind == ParameterKind::textChoice)
      testing::setParameter(*reference, spec.id,
                            damaged->getParameterState().getRawParameterValue(spec.id)->load());

  const auto expected = testing::renderScript(*reference, chord(), 48000, kBlock);
  const auto played = testing::renderScript(*damaged, chord(), 48000, kBlock);
  for (int channel = 0; channel < 2; ++channel) {
    const float* samples = played.getReadPointer(channel);
    for (int i = 0; i < played.getNumSamples(); ++i)
      ASSERT_TRUE(std::isfinite(samples[i])) << "channel " << channel << ", sample " << i;
    EXPECT_EQ(std::memcmp(samples, expected.getReadPointer(channel),
                          sizeof(float) * static_cast<std::size_t>(played.getNumSamples())),
              0)
        << "channel " << channel;
  }
  EXPECT_GT(played.getMagnitude(0, played.getNumSamples()), 0.01f);
}

} // namespace
} // namespace norva::piano
