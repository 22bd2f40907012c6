// A plate or room synthesis that fails (values it cannot use, no memory) keeps the response
// in use, is not tried again for the same request, and never throws out of the processor's
// timer: the instrument keeps playing.
#include "piano/documents/BoardDocuments.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace norva::piano {
namespace {

constexpr double kRate = 48000.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The body's answer to an impulse on every zone and board signal, 0.3 s long.
std::vector<float> impulseThrough(InstrumentBody& body) {
  std::array<std::vector<float>, 8> signals;
  for (auto& signal : signals)
    signal.assign(256, 0.0f);
  const auto section = [&signals] {
    return Section{signals[0],
                   signals[1],
                   {signals[2], signals[3], signals[4], signals[5]},
                   signals[6],
                   signals[7]};
  };
  const Perspective perspective;
  body.reset();
  juce::AudioBuffer<float> buffer(2, 256);
  std::vector<float> out;
  for (int block = 0; block < 56; ++block) {
    for (auto& signal : signals)
      signal[0] = block == 0 ? 0.25f : 0.0f;
    body.process(buffer, 0, 256, section(), boardData(ModelKind::smallGrand), perspective);
    out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + 256);
  }
  return out;
}

TEST(ResponseFailureTest, AFailedSynthesisKeepsTheResponseInUse) {
  InstrumentBody body;
  body.prepare(kRate, 256);
  body.updateResponses(boardData(ModelKind::smallGrand), 0.5, 0.3);
  const auto before = impulseThrough(body);

  // A new model asked for with a warmth the synthesis rejects.
  EXPECT_NO_THROW(body.updateResponses(boardData(ModelKind::upright), kNaN, 0.3));
  EXPECT_EQ(body.failedSyntheses(), 1);
  EXPECT_EQ(body.platesSynthesised(), 1);
  EXPECT_TRUE(body.responsesReady());
  EXPECT_EQ(impulseThrough(body), before);
  // The same request is not tried again at every tick; a sound one is.
  body.updateResponses(boardData(ModelKind::upright), kNaN, 0.3);
  EXPECT_EQ(body.failedSyntheses(), 1);
  body.updateResponses(boardData(ModelKind::upright), 0.5, 0.3);
  EXPECT_EQ(body.platesSynthesised(), 2);

  // A new rate, and the plate fails again: the body plays on without one (a room size that
  // is not a number is taken as the smallest room).
  body.prepare(96000.0, 256);
  EXPECT_NO_THROW(body.updateResponses(boardData(ModelKind::upright), kNaN, kNaN));
  EXPECT_EQ(body.failedSyntheses(), 2);
  EXPECT_EQ(body.roomsSynthesised(), 2);
  for (const float x : impulseThrough(body))
    ASSERT_TRUE(std::isfinite(x));
}

// The processor hands the body no value it cannot use: a warmth that is not a number is
// synthesised at its default, and the program plays on.
TEST(ResponseFailureTest, TheProcessorsTimerSynthesisesAWarmthNotANumberAtItsDefault) {
  testing::ScopedConfigFolder config;
  PianoProcessor processor;
  processor.setPlayConfigDetails(0, 2, kRate, 512);
  processor.prepareToPlay(kRate, 512);
  const int plates = processor.getBody().platesSynthesised();

  // The model moves while the warmth holds a value no synthesis can use.
  auto* warmth = processor.getParameterState().getRawParameterValue("warmth");
  const float usable = warmth->load();
  warmth->store(std::numeric_limits<float>::quiet_NaN());
  testing::setParameter(processor, "model", 2.0f);
  EXPECT_NO_THROW(processor.timerCallback());
  EXPECT_EQ(processor.getBody().platesSynthesised(), plates + 1);
  EXPECT_EQ(processor.getBody().failedSyntheses(), 0);

  // The program goes on and plays with the new plate.
  warmth->store(usable);
  juce::AudioBuffer<float> buffer(2, 512);
  juce::MidiBuffer midi;
  midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
  float peak = 0.0f;
  for (int block = 0; block < 20; ++block) {
    processor.processBlock(buffer, midi);
    midi.clear();
    for (int channel = 0; channel < 2; ++channel)
      for (int i = 0; i < 512; ++i) {
        ASSERT_TRUE(std::isfinite(buffer.getSample(channel, i)));
        peak = std::max(peak, std::abs(buffer.getSample(channel, i)));
      }
  }
  EXPECT_GT(peak, 1e-3f);
}

} // namespace
} // namespace norva::piano
