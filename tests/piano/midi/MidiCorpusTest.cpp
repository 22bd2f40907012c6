// Replays the MIDI corpus (hand-made seeds and inputs the fuzzer found interesting): every
// file either loads into a well-formed song or fails with one of the reader's two errors.
#include "piano/midi/MidiBytes.h"
#include "piano/midi/MidiSong.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

using namespace norva;

// Found from the source tree, not from __FILE__: a compiler cache may hand the compiler a
// path relative to the build folder, which the test does not run in.
juce::File corpusFolder() {
  return norva::testing::repositoryRoot().getChildFile("tests/piano/midi/corpus/midi");
}

juce::Array<juce::File> corpusFiles() {
  auto files = corpusFolder().findChildFiles(juce::File::findFiles, false, "*");
  files.sort();
  return files;
}

void expectWellFormed(const piano::MidiSong& song) {
  ASSERT_FALSE(song.events.empty());
  ASSERT_FALSE(song.beats.empty());
  EXPECT_LE(song.beats.size(), 200000u);
  EXPECT_TRUE(std::isfinite(song.tempoBpm) && song.tempoBpm > 0.0);
  double latest = 0.0;
  for (std::size_t i = 0; i < song.events.size(); ++i) {
    const double t = song.events[i].seconds;
    ASSERT_TRUE(std::isfinite(t) && t >= 0.0) << "event " << i;
    if (i > 0) {
      ASSERT_GE(t, song.events[i - 1].seconds) << "event " << i;
    }
    const auto& m = song.events[i].message;
    ASSERT_TRUE(m.isNoteOnOrOff() || m.isController()) << "event " << i;
    ASSERT_TRUE(piano::hasIntactChannelData(m)) << "event " << i;
    latest = t;
  }
  EXPECT_EQ(song.lengthSeconds, latest);
  EXPECT_TRUE(song.beats.front().bar);
  EXPECT_EQ(song.beats.front().seconds, 0.0);
  for (std::size_t i = 1; i < song.beats.size(); ++i)
    ASSERT_TRUE(std::isfinite(song.beats[i].seconds) &&
                song.beats[i].seconds >= song.beats[i - 1].seconds)
        << "beat " << i;
}

TEST(MidiCorpus, EveryFileLoadsCleanlyOrFailsWithTheReadersError) {
  const auto files = corpusFiles();
  ASSERT_GE(files.size(), 10) << corpusFolder().getFullPathName();
  for (const auto& file : files) {
    SCOPED_TRACE(file.getFileName().toStdString());
    const auto result = piano::loadMidiSong(file);
    if (result.ok()) {
      expectWellFormed(*result.value());
      continue;
    }
    const auto& error = result.error();
    if (error.code == foundation::core::errorCode::kFileSystem)
      EXPECT_EQ(error.message, juce::String("Cannot read this MIDI file"));
    else if (error.code == foundation::core::errorCode::kInvalid)
      EXPECT_EQ(error.message, juce::String("This MIDI file contains no notes"));
    else
      ADD_FAILURE() << "unexpected error code " << error.code;
  }
}

TEST(MidiCorpus, HandMadeSeedsGiveTheirOutcome) {
  // 0 = loads, otherwise the error code.
  const std::map<juce::String, int> outcomes = {
      {"seed-type0.mid", 0},
      {"seed-type1-tempo-map.mid", 0},
      {"seed-tempo-at-zero-in-several-tracks.mid", 0},
      {"seed-smpte-25fps.mid", 0},
      {"seed-smpte-zero-ticks.mid", 0},
      {"seed-time-signatures.mid", 0},
      {"seed-running-status-across-tracks.mid", 0},
      {"seed-huge-delta.mid", 0},
      {"seed-short-tempo-meta.mid", 0},
      // The framework's reader does not know the F7 escape: it loses step and finds no notes.
      {"seed-sysex-and-system.mid", foundation::core::errorCode::kInvalid},
      {"seed-unterminated-notes.mid", 0},
      {"seed-riff-wrapped.mid", 0},
      {"seed-high-data-bytes.mid", 0},
      {"seed-controllers-only.mid", foundation::core::errorCode::kInvalid},
      {"seed-velocity-zero-only.mid", foundation::core::errorCode::kInvalid},
      {"seed-truncated.mid", foundation::core::errorCode::kFileSystem},
      {"seed-huge-track-length.mid", foundation::core::errorCode::kFileSystem},
      {"seed-not-midi.mid", foundation::core::errorCode::kFileSystem},
      {"seed-empty.mid", foundation::core::errorCode::kFileSystem},
  };
  for (const auto& [name, outcome] : outcomes) {
    SCOPED_TRACE(name.toStdString());
    const auto result = piano::loadMidiSong(corpusFolder().getChildFile(name));
    EXPECT_EQ(result.ok() ? 0 : result.error().code, outcome);
  }

  // The last tempo at tick 0 in track order wins: 450000 us per quarter.
  const auto several =
      piano::loadMidiSong(corpusFolder().getChildFile("seed-tempo-at-zero-in-several-tracks.mid"));
  ASSERT_TRUE(several.ok());
  EXPECT_DOUBLE_EQ(several.value()->tempoBpm, 60.0 / 0.45);

  // Of the damaged events only the running-status note after the first one is intact.
  const auto damaged = piano::loadMidiSong(corpusFolder().getChildFile("seed-high-data-bytes.mid"));
  ASSERT_TRUE(damaged.ok());
  ASSERT_EQ(damaged.value()->events.size(), 2u);
  EXPECT_TRUE(damaged.value()->events[0].message.isNoteOn());
  EXPECT_TRUE(damaged.value()->events[1].message.isNoteOff());
  for (const auto& event : damaged.value()->events) {
    EXPECT_EQ(event.message.getChannel(), 16);
    EXPECT_EQ(event.message.getNoteNumber(), 60);
  }
}

} // namespace
