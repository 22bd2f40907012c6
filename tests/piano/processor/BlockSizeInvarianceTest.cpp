// The host's block size does not change the sound: the same phrase (chords, sustain and
// soft pedal, fast repeated notes, a quick run, half pedalling) rendered in host blocks of 16,
// 64, 256 and 1024 samples has the same level in every 50 ms window, for every model.
// Decays, glides and damper travel that went by sections instead of by time made small
// buffers sound different (knocks louder in fast passages, dampers stopping short).
#include "tests/piano/processor/ScriptedRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace norva::piano {
namespace {

using testing::midiAt;
using testing::ScriptStep;

constexpr double kRate = 48000.0;
constexpr double kSeconds = 2.6;
constexpr double kWindowSeconds = 0.05;
// Windows quieter than this (-80 dBFS) are left out of the comparison.
constexpr double kQuietRms = 1e-4;

std::vector<ScriptStep> phrase() {
  std::vector<ScriptStep> steps;
  const auto add = [&steps](double seconds, const juce::MidiMessage& message) {
    steps.push_back(midiAt(static_cast<std::int64_t>(seconds * kRate), message));
  };
  const auto on = [](int note, int velocity) {
    return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity));
  };
  const auto off = [](int note) { return juce::MidiMessage::noteOff(1, note); };
  const auto pedal = [](int controller, int value) {
    return juce::MidiMessage::controllerEvent(1, controller, value);
  };
  add(0.05, pedal(64, 127));
  add(0.1003, on(48, 100));
  add(0.1207, on(55, 80));
  add(0.1411, on(64, 90));
  add(0.5, pedal(67, 127)); // soft pedal
  add(0.5531, on(72, 70));
  for (int i = 0; i < 6; ++i) { // fast repeated notes
    add(0.6 + 0.0613 * i, on(76, 60 + 9 * i));
    add(0.6 + 0.0613 * i + 0.0301, off(76));
  }
  add(0.93, pedal(67, 0));
  add(1.0017, pedal(64, 0));
  for (const int note : {48, 55, 64, 72})
    add(1.05, off(note));
  const int run[] = {60, 62, 64, 65, 67, 69, 71, 72};
  for (int i = 0; i < 8; ++i) { // a quick run, each note held 35 ms
    add(1.2 + 0.0419 * i, on(run[i], 70 + 6 * i));
    add(1.2 + 0.0419 * i + 0.035, off(run[i]));
  }
  add(1.6, on(43, 90));
  add(1.7, pedal(64, 64)); // half pedal
  add(1.9, off(43));
  add(2.2, pedal(64, 0));
  std::stable_sort(steps.begin(), steps.end(),
                   [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
  return steps;
}

// RMS of both channels in consecutive windows.
std::vector<double> windowLevels(const juce::AudioBuffer<float>& audio) {
  const int window = static_cast<int>(kWindowSeconds * kRate);
  std::vector<double> levels;
  for (int start = 0; start + window <= audio.getNumSamples(); start += window) {
    double sum = 0.0;
    for (int channel = 0; channel < 2; ++channel)
      for (int i = start; i < start + window; ++i)
        sum += static_cast<double>(audio.getSample(channel, i)) * audio.getSample(channel, i);
    levels.push_back(std::sqrt(sum / (2.0 * window)));
  }
  return levels;
}

TEST(BlockSizeInvarianceTest, EveryBlockSizeGivesTheSameLevelsForEveryModel) {
  testing::ScopedConfigFolder config;
  const auto script = phrase();
  const auto length = static_cast<std::int64_t>(kSeconds * kRate);
  for (const float model : {0.0f, 1.0f, 2.0f}) {
    std::vector<double> reference;
    for (const int block : {256, 16, 64, 1024}) {
      SCOPED_TRACE("model " + juce::String(model) + ", block " + juce::String(block));
      auto processor = testing::preparedProcessor(kRate, block);
      testing::setParameter(*processor, "model", model);
      processor->timerCallback(); // the model's plate, in place before the first block
      const auto levels = windowLevels(testing::renderScript(*processor, script, length, block));
      if (reference.empty()) {
        reference = levels;
        continue;
      }
      ASSERT_EQ(levels.size(), reference.size());
      double worst = 0.0;
      int worstWindow = -1, compared = 0;
      for (std::size_t w = 0; w < levels.size(); ++w) {
        if (reference[w] < kQuietRms && levels[w] < kQuietRms)
          continue;
        ++compared;
        const double db = std::abs(20.0 * std::log10(levels[w] / reference[w]));
        if (!(db <= worst)) { // NaN counts as worst too
          worst = db;
          worstWindow = static_cast<int>(w);
        }
      }
      EXPECT_GT(compared, 40);
      EXPECT_LE(worst, 0.1) << "window at " << worstWindow * kWindowSeconds << " s";
    }
  }
}

} // namespace
} // namespace norva::piano
