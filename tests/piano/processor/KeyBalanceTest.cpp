// The balance of the keyboard as a listener hears it: keys struck mezzo-forte through the whole
// instrument with its default settings sound about equally loud on every model. A gain fault
// anywhere on the path of one register (string coupling, soundboard ports, zones, body) shows
// up here as a key that stands out.
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace norva::piano {
namespace {

using testing::setParameter;

constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

// ITU-R BS.1770 K-weighting at 48 kHz: a high shelf for the head, then a high-pass.
class KWeighting {
public:
  double process(double x) { return high.process(shelf.process(x)); }

private:
  struct Biquad {
    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    double process(double x) {
      const double y = b0 * x + z1;
      z1 = b1 * x - a1 * y + z2;
      z2 = b2 * x - a2 * y;
      return y;
    }
  };
  Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
               0.73248077421585};
  Biquad high{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
};

class KeyBalance : public ::testing::TestWithParam<int> {
protected:
  testing::ScopedConfigFolder config;
};

// Strikes `note` at velocity 80 and returns the K-weighted loudness of its first 0.4 s (dB),
// then releases it and lets it die away for 1.1 s.
double strikeLoudness(PianoProcessor& processor, int note) {
  juce::AudioBuffer<float> buffer(2, kBlock);
  juce::MidiBuffer midi;
  KWeighting left, right;
  double energy = 0.0;
  const int measured = static_cast<int>(0.4 * kRate) / kBlock;
  const int total = static_cast<int>(1.5 * kRate) / kBlock;
  for (int block = 0; block < total; ++block) {
    midi.clear();
    if (block == 0)
      midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(80)), 0);
    if (block == measured)
      midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
    buffer.clear();
    processor.processBlock(buffer, midi);
    if (block < measured)
      for (int i = 0; i < kBlock; ++i) {
        const double l = left.process(buffer.getSample(0, i));
        const double r = right.process(buffer.getSample(1, i));
        energy += l * l + r * r;
      }
  }
  return 10.0 * std::log10(energy / (measured * kBlock) + 1e-30);
}

TEST_P(KeyBalance, KeysStruckAlikeSoundAlike) {
  PianoProcessor processor;
  processor.setPlayConfigDetails(0, 2, kRate, kBlock);
  setParameter(processor, "model", static_cast<float>(GetParam()));
  processor.prepareToPlay(kRate, kBlock);
  ASSERT_TRUE(processor.getBody().responsesReady());
  {
    // A moment of silence in which the model takes effect.
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    for (int block = 0; block < 50; ++block)
      processor.processBlock(buffer, midi);
  }

  std::vector<double> loudness;
  for (int note = 21; note <= 96; note += 5)
    loudness.push_back(strikeLoudness(processor, note));
  const auto [low, high] = std::minmax_element(loudness.begin(), loudness.end());
  // Voiced to within 2 dB either way of the register's level; 6 dB between two keys would be
  // a clearly uneven keyboard.
  EXPECT_LT(*high - *low, 6.0) << "loudest key " << 21 + 5 * (high - loudness.begin())
                               << ", softest key " << 21 + 5 * (low - loudness.begin());

  // The top octave falls gently rather than standing out or vanishing.
  const double top = strikeLoudness(processor, 105);
  const double middle = loudness[(60 - 21) / 5 + 1];
  EXPECT_LT(top, middle);
  EXPECT_GT(top, middle - 8.0);
}

std::string modelName(const ::testing::TestParamInfo<int>& info) {
  static const char* const names[] = {"SmallGrand", "Upright", "ConcertGrand"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Models, KeyBalance, ::testing::Values(0, 1, 2), modelName);

} // namespace
} // namespace norva::piano
