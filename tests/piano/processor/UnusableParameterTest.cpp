// A host may hand a parameter a value that is not a number, and the framework stores it as
// it is. The processor then plays that parameter at its last usable value (its default until
// it had another): the instrument sounds as it did, never silent, never with NaN in its
// output. Values outside a parameter's range play as its nearest end.
#include "piano/processor/ValueGuard.h"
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

// Renders the chord through a processor whose parameters were changed before it was prepared
// (so that its responses are those of the changed model and room).
juce::AudioBuffer<float> chordOf(PianoProcessor& processor) {
  processor.setPlayConfigDetails(0, 2, kRate, kBlock);
  processor.prepareToPlay(kRate, kBlock);
  return testing::renderScript(processor, chord(), 24000, kBlock);
}

bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
  for (int channel = 0; channel < 2; ++channel)
    if (std::memcmp(a.getReadPointer(channel), b.getReadPointer(channel),
                    sizeof(float) * static_cast<std::size_t>(a.getNumSamples())) != 0)
      return false;
  return true;
}

TEST(UnusableParameter, TheGuardKeepsTheLastGoodValueAndClampsToTheRange) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float raw, expected;
  };
  // On a range of -1..4 with 2.5 as the last good value.
  const Case cases[] = {
      {kNaN, 2.5f},     {-kNaN, 2.5f},     {kInf, 2.5f},    {-kInf, 2.5f},
      {1.0e30f, 4.0f},  {-1.0e30f, -1.0f}, {4.0001f, 4.0f}, {-1.5f, -1.0f},
      {1.0e-40f, 0.0f}, {-1.0e-40f, 0.0f}, {3.25f, 3.25f},  {-1.0f, -1.0f},
  };
  for (const auto& [raw, expected] : cases)
    EXPECT_EQ(guardedValue(raw, 2.5f, -1.0f, 4.0f), expected) << raw;
  // A range that does not hold 0: a subnormal value reads as its lower end.
  EXPECT_EQ(guardedValue(1.0e-40f, 1.0f, 0.5f, 2.0f), 0.5f);
}

TEST(UnusableParameter, NotANumberKeepsTheValueTheParameterHadBefore) {
  testing::ScopedConfigFolder config;
  PianoProcessor reference, damaged;
  // Away from the defaults first, then a block that plays them, then NaN.
  for (auto* processor : {&reference, &damaged})
    for (const auto& spec : kParameterTable)
      testing::setParameter(*processor, spec.id,
                            spec.minimum + 0.3f * (spec.maximum - spec.minimum));
  juce::AudioBuffer<float> block(2, kBlock);
  juce::MidiBuffer none;
  for (auto* processor : {&reference, &damaged}) {
    processor->setPlayConfigDetails(0, 2, kRate, kBlock);
    processor->prepareToPlay(kRate, kBlock);
    processor->processBlock(block, none);
  }
  for (auto* parameter : damaged.getParameters())
    parameter->setValueNotifyingHost(std::numeric_limits<float>::quiet_NaN());
  // The framework turns NaN into a value of its own for choices and integers; the reference
  // plays that value there.
  for (const auto& spec : kParameterTable)
    if (const float stored = damaged.getParameterState().getRawParameterValue(spec.id)->load();
        std::isfinite(stored))
      testing::setParameter(reference, spec.id, stored);

  EXPECT_TRUE(sameSamples(chordOf(damaged), chordOf(reference)));
}

// Stored values no host can send through the framework's parameters (which clamp what they
// are given) but a damaged host or a future path could leave: the engine still only sees
// values inside each range, the same as the range's nearest end (infinities keep the
// defaults, subnormal values read as 0).
TEST(UnusableParameter, StoredValuesOutsideTheRangePlayAsTheNearestEnd) {
  testing::ScopedConfigFolder config;
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float stored;
    float (*plain)(const ParameterSpec&); // what the reference sets
  };
  const Case cases[] = {
      {"1e30", 1.0e30f, [](const ParameterSpec& s) { return s.maximum; }},
      {"-1e30", -1.0e30f, [](const ParameterSpec& s) { return s.minimum; }},
      {"+inf", kInf, [](const ParameterSpec& s) { return s.defaultValue; }},
      {"-inf", -kInf, [](const ParameterSpec& s) { return s.defaultValue; }},
      {"subnormal", 1.0e-40f,
       [](const ParameterSpec& s) { return std::clamp(0.0f, s.minimum, s.maximum); }},
  };
  for (const auto& [what, stored, plain] : cases) {
    SCOPED_TRACE(what);
    PianoProcessor reference, damaged;
    for (const auto& spec : kParameterTable) {
      testing::setParameter(reference, spec.id, plain(spec));
      damaged.getParameterState().getRawParameterValue(spec.id)->store(stored);
    }
    const auto played = chordOf(damaged);
    EXPECT_TRUE(sameSamples(played, chordOf(reference)));
    EXPECT_TRUE(std::isfinite(played.getMagnitude(0, played.getNumSamples())));
  }
}

} // namespace
} // namespace norva::piano
