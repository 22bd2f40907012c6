// Silence is passed over without synthesis, and that changes nothing: a phrase with long
// gaps renders the same samples, bit for bit, whether the processor passes its silences or
// renders every piece; knob and pedal moves inside a gap carry over to the next note.
#include "tests/piano/processor/ScriptedRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace norva::piano {
namespace {

using testing::midiAt;
using testing::parameterAt;
using testing::ScriptStep;

bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
  for (int channel = 0; channel < 2; ++channel)
    if (std::memcmp(a.getReadPointer(channel), b.getReadPointer(channel),
                    sizeof(float) * static_cast<std::size_t>(a.getNumSamples())) != 0)
      return false;
  return true;
}

// Two short notes, each followed by a gap long enough for every tail to end (strings,
// board, plate and room); inside the first gap the pedal moves without noise (its dampers
// travel), the voicing, the volume, the tone and the compressor change, and the pedal comes
// back up with its noise.
std::vector<ScriptStep> phraseWithGaps(double rate) {
  const auto at = [rate](double seconds) { return static_cast<std::int64_t>(seconds * rate); };
  return {
      midiAt(at(0.01), juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100))),
      midiAt(at(0.2), juce::MidiMessage::noteOff(1, 60)),
      midiAt(at(7.0), juce::MidiMessage::controllerEvent(1, 64, 50)), // 0.39: no pedal noise
      parameterAt(at(7.1), "sustain", 1.6f),
      parameterAt(at(7.2), "volume", -6.0f),
      parameterAt(at(7.3), "eqMid", 3.0f),
      parameterAt(at(7.4), "compOn", 1.0f),
      midiAt(at(8.0), juce::MidiMessage::controllerEvent(1, 64, 0)), // the pedal's noise
      midiAt(at(9.0), juce::MidiMessage::noteOn(1, 64, static_cast<juce::uint8>(80))),
      midiAt(at(9.3), juce::MidiMessage::noteOff(1, 64)),
  };
}

TEST(PianoProcessorSilenceTest, PassingSilenceChangesNoSample) {
  testing::ScopedConfigFolder config;
  struct Case {
    double rate;
    int block;
  };
  for (const Case c : {Case{48000.0, 512}, Case{44100.0, 100}, Case{96000.0, 1024}}) {
    SCOPED_TRACE("rate " + juce::String(c.rate) + ", block " + juce::String(c.block));
    const auto script = phraseWithGaps(c.rate);
    const auto length = static_cast<std::int64_t>(18.0 * c.rate);
    auto passing = testing::preparedProcessor(c.rate, c.block);
    auto rendering = testing::preparedProcessor(c.rate, c.block);
    rendering->setQuietPassing(false);
    const auto a = testing::renderScript(*passing, script, length, c.block);
    const auto b = testing::renderScript(*rendering, script, length, c.block);
    EXPECT_GT(a.getMagnitude(0, static_cast<int>(9.0 * c.rate), static_cast<int>(0.5 * c.rate)),
              1e-3f);
    EXPECT_TRUE(sameSamples(a, b));
    // Most of the phrase is silence, and it was passed over.
    EXPECT_GT(passing->quietSamplesPassed(), static_cast<std::int64_t>(6.0 * c.rate));
    EXPECT_EQ(rendering->quietSamplesPassed(), 0);
  }
}

} // namespace
} // namespace norva::piano
