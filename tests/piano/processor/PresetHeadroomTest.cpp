// Headroom of every factory preset: the loudest things a pianist plays (seven-note fortissimo
// chords with the sustain pedal down, in every register, and a fortissimo scale through the
// treble) stay below full scale, so no preset clips on them with the output at its defaults.
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace norva::piano {
namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

// One note: its key, and the blocks where it is struck and released.
struct Stroke {
  int note, on, off;
};

// Plays the strokes at velocity 127 and returns the output's peak over `blocks` blocks; the
// sustain pedal is down until then if `pedal`. Afterwards everything is left to die away
// for a second.
float peakOf(PianoProcessor& processor, const std::vector<Stroke>& strokes, int blocks,
             bool pedal) {
  juce::AudioBuffer<float> buffer(2, kBlock);
  juce::MidiBuffer midi;
  float peak = 0.0f;
  const int total = blocks + static_cast<int>(kRate) / kBlock;
  for (int block = 0; block < total; ++block) {
    midi.clear();
    if (block == 0 && pedal)
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    for (const Stroke& s : strokes) {
      if (block == s.on)
        midi.addEvent(juce::MidiMessage::noteOn(1, s.note, static_cast<juce::uint8>(127)), 1);
      if (block == s.off)
        midi.addEvent(juce::MidiMessage::noteOff(1, s.note), 0);
    }
    if (block == blocks && pedal)
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), 1);
    buffer.clear();
    processor.processBlock(buffer, midi);
    if (block < blocks)
      peak = std::max(peak, buffer.getMagnitude(0, kBlock));
  }
  return peak;
}

TEST(PresetHeadroom, FortissimoChordsAndScalesStayBelowFullScale) {
  testing::ScopedConfigFolder config;
  PianoProcessor probe;
  const auto& presets = probe.getPresetManager().getPresets();
  for (int index = 0; index < static_cast<int>(presets.size()); ++index) {
    if (!presets[static_cast<std::size_t>(index)].isFactory)
      continue;
    const juce::String name = presets[static_cast<std::size_t>(index)].name;
    SCOPED_TRACE(name.toStdString());
    PianoProcessor processor;
    processor.setPlayConfigDetails(0, 2, kRate, kBlock);
    ASSERT_TRUE(processor.getPresetManager().load(index).ok());
    processor.prepareToPlay(kRate, kBlock);
    ASSERT_TRUE(processor.getBody().responsesReady());
    {
      juce::AudioBuffer<float> buffer(2, kBlock);
      juce::MidiBuffer midi;
      for (int block = 0; block < 50; ++block)
        processor.processBlock(buffer, midi);
    }
    // Two octaves of a major chord, root, third, fifth, doubled: seven notes struck together.
    for (int root = 36; root <= 84; root += 12) {
      std::vector<Stroke> chord;
      for (const int step : {0, 4, 7, 12, 16, 19, 24})
        chord.push_back({root + step, 0, 150});
      const float peak = peakOf(processor, chord, 150, true);
      EXPECT_LT(peak, 1.0f) << "chord on " << root << " peaks at " << 20.0 * std::log10(peak)
                            << " dBFS";
    }
    // A major scale over the top three octaves, eight notes a second, the pedal up.
    std::vector<Stroke> scale;
    for (int octave = 72; octave < 108; octave += 12)
      for (const int step : {0, 2, 4, 5, 7, 9, 11}) {
        const int on = static_cast<int>(scale.size()) * 12;
        scale.push_back({octave + step, on, on + 12});
      }
    const int last = static_cast<int>(scale.size()) * 12;
    scale.push_back({108, last, last + 60});
    const float peak = peakOf(processor, scale, last + 60, false);
    EXPECT_LT(peak, 1.0f) << "scale peaks at " << 20.0 * std::log10(peak) << " dBFS";
  }
}

} // namespace
} // namespace norva::piano
