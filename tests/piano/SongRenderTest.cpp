/*
 * Tests renderSong, which turns a timed MIDI song and a SongRenderSettings into stereo sample
 * vectors. One short song is rendered twice to check that the output repeats to the bit, has the
 * expected length, is truly stereo and sounds at once. Bad settings must throw
 * std::invalid_argument. Each default in SongRenderSettings must match the default of the matching
 * plug-in parameter, read from a processor built on the same parameter layout.
 */
#include "piano/SongRender.h"
#include "piano/PianoParameters.h"
#include "tests/plugins/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace norva::piano;

namespace {

// A chord with the pedal, a run and a release: about 1.2 s of playing.
MidiSong shortSong() {
  MidiSong song;
  // add only appends, and the stable_sort at the end puts the events in time order.
  const auto add = [&song](double seconds, const juce::MidiMessage& message) {
    song.events.push_back({seconds, message});
  };
  // The sustain pedal (controller 64) goes down at time 0. It is added before the chord, so the
  // stable sort keeps it ahead of the note-ons at the same time.
  add(0.0, juce::MidiMessage::controllerEvent(1, 64, 127));
  for (const int note : {48, 55, 64})
    add(0.0, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(90)));
  // Eight notes from 72 to 79 start one every 0.1 s from 0.3 s, with velocity rising 60, 65, ...
  // 95. Each is released 0.09 s later, so the last one ends at 1.09 s, before the chord is
  // released.
  for (int i = 0; i < 8; ++i) {
    const double t = 0.3 + 0.1 * i;
    add(t, juce::MidiMessage::noteOn(1, 72 + i, static_cast<juce::uint8>(60 + 5 * i)));
    add(t + 0.09, juce::MidiMessage::noteOff(1, 72 + i));
  }
  // At 1.2 s the pedal comes up, and then the chord notes are released.
  add(1.2, juce::MidiMessage::controllerEvent(1, 64, 0));
  for (const int note : {48, 55, 64})
    add(1.2, juce::MidiMessage::noteOff(1, note));
  // A stable sort keeps insertion order among events with equal times, such as the pedal and chord
  // events at 0 s and at 1.2 s.
  std::stable_sort(song.events.begin(), song.events.end(),
                   [](const auto& a, const auto& b) { return a.seconds < b.seconds; });
  // The length ends at the last event, and the renderer adds the tail after it.
  song.lengthSeconds = 1.2;
  return song;
}

} // namespace

TEST(SongRender, TwoRendersOfTheSameSongAreBitIdenticalAndSoundFromTheStart) {
  const MidiSong song = shortSong();
  SongRenderSettings settings;
  settings.maxTailSeconds = 0.5;
  settings.perspective.roomAmount = 0.6f; // a room that is clearly heard
  const RenderedSong first = renderSong(song, settings);
  const RenderedSong second = renderSong(song, settings);
  // 1.2 s of song plus the 0.5 s tail at 48 kHz gives 1.7 * 48000 = 81600 samples per channel.
  // ASSERT stops the test here if the size is wrong.
  ASSERT_EQ(first.left.size(), static_cast<std::size_t>(1.7 * 48000.0));
  EXPECT_EQ(first.left, second.left);
  EXPECT_EQ(first.right, second.right);
  // The channels must differ, so the render is not one signal copied to both sides.
  EXPECT_NE(first.left, first.right);

  // The chord at time 0 is heard within the first 10 ms.
  float early = 0.0f;
  // 480 samples are 10 ms at 48 kHz.
  for (std::size_t i = 0; i < 480; ++i)
    early = std::max(early, std::abs(first.left[i]));
  EXPECT_GT(early, 1e-3f);
}

TEST(SongRender, BadSettingsAreRefused) {
  const MidiSong song = shortSong();
  SongRenderSettings settings;
  // A zero sample rate must be refused.
  settings.sampleRate = 0.0;
  EXPECT_THROW(renderSong(song, settings), std::invalid_argument);
  settings.sampleRate = 48000.0;
  // Model kind 5 is expected to be refused as well.
  settings.model = static_cast<ModelKind>(5);
  EXPECT_THROW(renderSong(song, settings), std::invalid_argument);
}

TEST(SongRender, DefaultsAreTheParameterDefaults) {
  // A processor built from createParameterLayout gives each parameter's default as a plain value
  // through convertFrom0to1.
  norva::testing::TreeProcessor processor(createParameterLayout());
  const auto value = [&processor](const char* id) {
    auto* parameter = processor.tree.getParameter(id);
    EXPECT_NE(parameter, nullptr) << id;
    return parameter->convertFrom0to1(parameter->getDefaultValue());
  };
  // Default-constructed settings are what a caller gets without setting anything.
  const SongRenderSettings settings;
  EXPECT_EQ(static_cast<float>(settings.model), value(paramId::model));
  // Hardness is kept as 4 to the power of the parameter value, so a default of 0 would give 1 and
  // 0.5 would give 2.
  EXPECT_FLOAT_EQ(static_cast<float>(settings.voicing.hardness),
                  std::pow(4.0f, value(paramId::hardness)));
  EXPECT_FLOAT_EQ(static_cast<float>(settings.voicing.hammerWidth), value(paramId::hammerWidth));
  EXPECT_FLOAT_EQ(static_cast<float>(settings.velocityCurve), value(paramId::velocityCurve));
  EXPECT_FLOAT_EQ(static_cast<float>(settings.voicing.unison), value(paramId::unison));
  EXPECT_FLOAT_EQ(static_cast<float>(settings.voicing.inharmonicity),
                  value(paramId::inharmonicity));
  EXPECT_FLOAT_EQ(static_cast<float>(settings.voicing.sustain), value(paramId::sustain));
  EXPECT_FLOAT_EQ(static_cast<float>(settings.voicing.trebleDamping),
                  value(paramId::trebleDamping));
  EXPECT_FLOAT_EQ(settings.warmth, value(paramId::warmth));
  EXPECT_FLOAT_EQ(settings.perspective.soundboardAmount, value(paramId::soundboard));
  EXPECT_FLOAT_EQ(settings.micPosition, value(paramId::micPosition));
  EXPECT_FLOAT_EQ(settings.perspective.micDistance, value(paramId::micDistance));
  EXPECT_FLOAT_EQ(settings.perspective.width, value(paramId::width));
  EXPECT_FLOAT_EQ(static_cast<float>(settings.roomSize), value(paramId::roomSize));
  EXPECT_FLOAT_EQ(settings.perspective.roomAmount, value(paramId::roomAmount));
  EXPECT_FLOAT_EQ(settings.dynamics, value(paramId::dynamics));
  EXPECT_FLOAT_EQ(settings.actionNoise, value(paramId::actionNoise));
  EXPECT_FLOAT_EQ(settings.trebleLevelDb, value(paramId::trebleLevel));
  EXPECT_FLOAT_EQ(settings.bassLevelDb, value(paramId::bassLevel));
  // The lid choice's default plain value 2 must correspond to a lid opening of 1 in the settings.
  EXPECT_EQ(value(paramId::lid), 2.0f); // open: opening 1
  EXPECT_EQ(settings.perspective.lidOpening, 1.0f);
  EXPECT_FLOAT_EQ(settings.output.eqLowDb, value(paramId::eqLow));
  EXPECT_FLOAT_EQ(settings.output.eqMidDb, value(paramId::eqMid));
  EXPECT_FLOAT_EQ(settings.output.eqHighDb, value(paramId::eqHigh));
  // The compressor switch counts as on when its plain value is above 0.5.
  EXPECT_EQ(settings.output.compressorOn, value(paramId::compOn) > 0.5f);
  EXPECT_FLOAT_EQ(settings.output.thresholdDb, value(paramId::compThreshold));
  EXPECT_FLOAT_EQ(settings.output.ratio, value(paramId::compRatio));
  EXPECT_FLOAT_EQ(settings.output.attackMs, value(paramId::compAttack));
  EXPECT_FLOAT_EQ(settings.output.releaseMs, value(paramId::compRelease));
  EXPECT_FLOAT_EQ(settings.output.makeupDb, value(paramId::compMakeup));
  EXPECT_FLOAT_EQ(settings.output.volumeDb, value(paramId::volume));
}
