/*
 * Tests the MIDI player: placing song events on exact sample offsets within each processed block,
 * speed, pause, stop, seek, looping, song hand-over and the metronome click. The player fixture
 * prepares at 1024 Hz, so each next() call processes one 128-sample block, and the expected
 * "offset:description" lists read block by block. Songs are built from event times in samples at
 * that rate. The metronome tests run at 48 kHz against a song with a beat every half second, and a
 * last test hands songs over from one thread while another processes blocks under an allocation
 * guard.
 */
#include "piano/midi/MidiPlayer.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace norva;
using piano::MidiPlayer;
using piano::MidiSong;

// A power-of-two rate keeps song times and sample offsets exact in binary arithmetic.
constexpr double rate = 1024.0;
// At 1024 Hz, 128 samples are 0.125 s of song at speed 1.
constexpr int block = 128; // 0.125 s at speed 1

// Note-ons use velocity 90 and note-offs velocity 0.
juce::MidiMessage on(int note, int channel = 1) {
  return juce::MidiMessage::noteOn(channel, note, juce::uint8{90});
}
juce::MidiMessage off(int note, int channel = 1) {
  return juce::MidiMessage::noteOff(channel, note, juce::uint8{0});
}
juce::MidiMessage cc(int controller, int value, int channel = 1) {
  return juce::MidiMessage::controllerEvent(channel, controller, value);
}

// A song from events at times given in samples at `rate` and speed 1.
piano::MidiSongPtr song(std::vector<std::pair<double, juce::MidiMessage>> events,
                        std::vector<MidiSong::Beat> beats = {{0.0, true}}) {
  // Times are divided by the rate to get seconds; the length is the last event's time, so events
  // must be given in time order.
  auto s = std::make_shared<MidiSong>();
  for (auto& [samples, message] : events)
    s->events.push_back({samples / rate, message});
  s->beats = std::move(beats);
  s->lengthSeconds = s->events.empty() ? 0.0 : s->events.back().seconds;
  return s;
}

// The events of one buffer as "offset:description" texts, in buffer order.
std::vector<std::string> describe(const juce::MidiBuffer& midi) {
  std::vector<std::string> texts;
  // Messages that are not notes or controllers give only "offset:".
  for (const auto metadata : midi) {
    const auto m = metadata.getMessage();
    std::string text = std::to_string(metadata.samplePosition) + ":";
    if (m.isNoteOn())
      text += "on " + std::to_string(m.getChannel()) + "/" + std::to_string(m.getNoteNumber());
    else if (m.isNoteOff())
      text += "off " + std::to_string(m.getChannel()) + "/" + std::to_string(m.getNoteNumber());
    else if (m.isController())
      text += "cc " + std::to_string(m.getChannel()) + "/" +
              std::to_string(m.getControllerNumber()) + "=" +
              std::to_string(m.getControllerValue());
    texts.push_back(text);
  }
  return texts;
}

using Texts = std::vector<std::string>;

class MidiPlayerTest : public ::testing::Test {
protected:
  // Each test starts with the player prepared at the test rate.
  void SetUp() override { player.prepare(rate); }

  // Runs one block and returns what the player sent.
  Texts next(int samples = block) {
    juce::MidiBuffer midi;
    player.process(midi, samples);
    return describe(midi);
  }

  // Starts `s` from the beginning.
  void start(piano::MidiSongPtr s) {
    // Stopping first returns the position to zero before the new song is handed over.
    player.stop();
    player.setSong(std::move(s));
    player.play();
  }

  MidiPlayer player;
};

TEST_F(MidiPlayerTest, EventsLandOnTheirSample) {
  start(song({{0, on(60)},
              {10.5, on(62)},
              {127.9, off(60)},
              {128, off(62)},
              {320, on(64)},
              {400, off(64)}}));
  // Offsets round down: the event at 10.5 samples lands on 10 and the one at 127.9 on 127, while
  // 128 falls at offset 0 of the next block.
  EXPECT_EQ(next(), (Texts{"0:on 1/60", "10:on 1/62", "127:off 1/60"}));
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 0.125);
  EXPECT_EQ(next(), (Texts{"0:off 1/62"}));
  // 320 samples is 64 into the third block, which starts at 256; 400 is 16 into the fourth, which
  // starts at 384.
  EXPECT_EQ(next(), (Texts{"64:on 1/64"}));
  EXPECT_EQ(next(), (Texts{"16:off 1/64"}));
  // The song ends in the block of its last event; the finished flag is reported once, then play
  // stops and the position goes back to 0.
  EXPECT_TRUE(player.consumeFinished());
  EXPECT_FALSE(player.consumeFinished());
  EXPECT_FALSE(player.isPlaying());
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 0.0);
}

TEST_F(MidiPlayerTest, SpeedScalesSongTimeAndIsClamped) {
  // At speed 2, song times halve: 256 becomes 128 (block 2, offset 0), 512 becomes 256 (block 3)
  // and 1024 becomes 512 (block 5).
  start(song({{0, on(60)}, {256, off(60)}, {512, on(62)}, {1024, off(62)}}));
  player.setSpeed(2.0f);
  // One second of song (1024 samples at speed 1) takes 512 samples at speed 2.
  EXPECT_EQ(next(), (Texts{"0:on 1/60"}));
  EXPECT_EQ(next(), (Texts{"0:off 1/60"}));
  EXPECT_EQ(next(), (Texts{"0:on 1/62"}));
  EXPECT_EQ(next(), Texts{});
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 1.0);
  EXPECT_EQ(next(), (Texts{"0:off 1/62"}));

  // The speed is clamped to the range 0.25 to 2.0; in range it is stored as asked.
  const std::pair<float, float> cases[] = {{3.0f, 2.0f}, {0.1f, 0.25f}, {1.5f, 1.5f}};
  for (const auto& [asked, stored] : cases) {
    player.setSpeed(asked);
    EXPECT_EQ(player.getSpeed(), stored);
  }
  // A NaN speed is ignored and the previous 1.5 remains.
  player.setSpeed(std::nanf(""));
  EXPECT_EQ(player.getSpeed(), 1.5f);
}

TEST_F(MidiPlayerTest, PauseReleasesHeldNotesAndPedalsAndResumesWithoutResending) {
  start(song({{0, on(60)},
              {1, on(64, 2)},
              {2, cc(64, 127, 2)},
              {3, on(67, 16)},
              {4, off(67, 16)},
              {5, cc(7, 100, 3)},
              {200, off(60)},
              {300, off(64, 2)}}));
  // The six events in samples 0 to 5 arrive in the first block; the offs at 200 and 300 come
  // later.
  EXPECT_EQ(next().size(), 6u);
  player.pause();
  EXPECT_EQ(next(),
            (Texts{"0:off 1/60", "0:off 2/64", "0:cc 2/64=0", "0:cc 2/66=0", "0:cc 2/67=0"}));
  EXPECT_EQ(next(), Texts{}); // nothing more while paused
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 0.125);

  player.play();
  // Resuming sends no note again; 200 samples lands 72 into the block that starts at 128, and 300
  // lands 44 into the one at 256.
  EXPECT_EQ(next(), (Texts{"72:off 1/60"}));
  EXPECT_EQ(next(), (Texts{"44:off 2/64"}));
}

TEST_F(MidiPlayerTest, StopReturnsToTheBeginning) {
  start(song({{0, on(60)}, {200, off(60)}}));
  next();
  player.stop();
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 0.0);
  // Stop releases the held note in the next block even though the player is no longer playing.
  EXPECT_EQ(next(), (Texts{"0:off 1/60"}));
  player.play();
  EXPECT_EQ(next(), (Texts{"0:on 1/60"}));
}

TEST_F(MidiPlayerTest, SeekBeyondTheEndEndsTheSong) {
  start(song({{0, on(60)}, {10, on(62)}, {1024, off(60)}}));
  next();
  player.seek(5.0);
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 5.0);
  // The seek releases what is held; located at the end, the song's last event is sent and
  // the song ends in this block.
  EXPECT_EQ(next(), (Texts{"0:off 1/60", "0:off 1/62", "0:off 1/60"}));
  EXPECT_TRUE(player.consumeFinished());
  EXPECT_FALSE(player.isPlaying());
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 0.0);

  player.setLooping(true);
  player.play();
  next();
  player.seek(5.0);
  // With looping on, the same seek wraps: after the release and the last event, the song starts
  // again and its events at 0 and 10 samples show at offsets 1 and 11.
  EXPECT_EQ(next(), (Texts{"0:off 1/60", "0:off 1/62", "0:off 1/60", "1:on 1/60", "11:on 1/62"}));
  EXPECT_FALSE(player.consumeFinished());
  EXPECT_TRUE(player.isPlaying());
}

TEST_F(MidiPlayerTest, SeekWithinTheSongDoesNotChaseNotes) {
  start(song({{0, on(60)}, {500, on(62)}, {600, off(62)}, {700, off(60)}}));
  next();
  player.seek(550.0 / rate);
  // The held 60 is released; the note-on of 62 at 500 is skipped, yet its off at 600 is still
  // sent, 50 samples after the seek point.
  EXPECT_EQ(next(), (Texts{"0:off 1/60", "50:off 1/62"}));
  // 700 minus 550 is 150 samples after the seek point, which is offset 22 in the block starting at
  // 128.
  EXPECT_EQ(next(), (Texts{"22:off 1/60"}));
  // A negative seek is clamped to the start.
  player.seek(-3.0);
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 0.0);
}

TEST_F(MidiPlayerTest, ShortSongsLoopWithinOneBlock) {
  player.setLooping(true);
  // A ten-sample song restarts every ten samples.
  start(song({{0, on(60)}, {10, off(60)}}));
  const auto passes = next();
  // In 128 samples, passes begin at 0, 10, ... 120 (13 note-ons), while offs fall at 10 ... 120
  // (12); the off at 130 falls in the next block.
  ASSERT_EQ(passes.size(), 13u + 12u);
  for (int pass = 0; pass <= 12; ++pass)
    EXPECT_NE(std::find(passes.begin(), passes.end(), std::to_string(10 * pass) + ":on 1/60"),
              passes.end());

  // A song shorter than a sample still moves on by one sample per pass.
  start(song({{0, on(60)}, {0.25, off(60)}}));
  const auto tiny = next();
  // The previous song's held note is released once; then 128 passes of one sample each add an on
  // and an off apiece.
  ASSERT_EQ(tiny.size(), 1u + 2u * block);
  EXPECT_EQ(tiny[0], "0:off 1/60"); // the previous song's last pass held its note
  // Index 255 is the on of the last pass, at offset 127.
  EXPECT_EQ(tiny[2 * block - 1], std::to_string(block - 1) + ":on 1/60");
}

TEST_F(MidiPlayerTest, SongOfLengthZeroNeverLoops) {
  player.setLooping(true);
  start(song({{0, on(60)}, {0, off(60)}}));
  // Both events are sent once; a song of length zero finishes instead of restarting forever.
  EXPECT_EQ(next(), (Texts{"0:on 1/60", "0:off 1/60"}));
  EXPECT_TRUE(player.consumeFinished());
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(next(), Texts{});
}

TEST_F(MidiPlayerTest, NewSongReleasesTheOldOnesNotesAndStartsAtZero) {
  const auto first = song({{0, on(60)}, {1000, off(60)}});
  const auto second = song({{0, on(72)}, {1000, off(72)}});
  start(first);
  next();
  next();
  player.setSong(second);
  EXPECT_EQ(player.getSong(), second);
  EXPECT_DOUBLE_EQ(player.getPositionSeconds(), 0.0);
  // The old song's held note is released first, and the new song plays from zero because the
  // player is still playing.
  EXPECT_EQ(next(), (Texts{"0:off 1/60", "0:on 1/72"}));

  player.setSong(nullptr);
  // Handing over no song releases the note the second song left held.
  EXPECT_EQ(next(), (Texts{"0:off 1/72"}));
  EXPECT_EQ(player.getSong(), nullptr);
}

TEST_F(MidiPlayerTest, NoSongOrNotPlayingSendsNothing) {
  EXPECT_EQ(next(), Texts{});
  player.play();
  // Play without a song sends nothing.
  EXPECT_EQ(next(), Texts{});
  player.pause();
  player.setSong(song({{0, on(60)}}));
  EXPECT_EQ(next(), Texts{}); // handed over, but the player waits for play
  EXPECT_FALSE(player.consumeFinished());
}

// Renders one block of song beats into a fresh stereo (or mono) buffer.
juce::AudioBuffer<float> click(MidiPlayer& player, int samples, int channels = 2) {
  // The block is processed first, then the click is rendered into a cleared buffer of the same
  // length.
  juce::MidiBuffer midi;
  player.process(midi, samples);
  juce::AudioBuffer<float> audio(channels, samples);
  audio.clear();
  player.renderMetronome(audio, samples);
  return audio;
}

class MetronomeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // At 48 kHz the song has twenty beats half a second apart, with every fourth one a bar.
    player.prepare(48000.0);
    auto s = std::make_shared<MidiSong>();
    s->events.push_back({0.0, on(60)});
    s->events.push_back({10.0, off(60)});
    for (int i = 0; i < 20; ++i)
      s->beats.push_back({0.5 * i, i % 4 == 0});
    s->lengthSeconds = 10.0;
    player.setSong(s);
    player.setMetronome(true);
    player.play();
  }

  MidiPlayer player;
};

TEST_F(MetronomeTest, ClickPeakFollowsTheLevelSquared) {
  // The peak is half the level squared: 1.0 gives 0.5 and 0.5 gives 0.125.
  const std::pair<float, float> cases[] = {{1.0f, 0.5f}, {0.5f, 0.125f}};
  for (const auto& [level, peak] : cases) {
    player.setMetronomeLevel(level);
    player.stop();
    player.play();
    const auto audio = click(player, 2048);
    const float measured = audio.getMagnitude(0, 0, 2048);
    EXPECT_LT(measured, peak);
    // The measured peak must lie within 3% below the expected one.
    EXPECT_GT(measured, 0.97f * peak);
    EXPECT_EQ(audio.getSample(0, 0), 0.0f); // a click starts at zero phase
    // Both channels carry the same click.
    for (int k = 0; k < 2048; ++k)
      ASSERT_EQ(audio.getSample(0, k), audio.getSample(1, k));
  }
}

TEST_F(MetronomeTest, BarsClickHigherThanBeats) {
  player.setMetronomeLevel(1.0f);
  // Counts rising zero crossings over the first 20 ms of a click.
  const auto risingCrossings = [](const juce::AudioBuffer<float>& audio, int from) {
    int count = 0;
    // Counts over samples 2 to 959 of the block, about 20 ms at 48 kHz.
    for (int k = from + 2; k < from + 960; ++k)
      if (audio.getSample(0, k - 1) <= 0.0f && audio.getSample(0, k) > 0.0f)
        ++count;
    return count;
  };
  // 24000 samples are half a second, so the second call starts on the beat at 0.5 s.
  const auto bar = click(player, 24000);  // the bar at 0 s
  const auto beat = click(player, 24000); // the beat at 0.5 s
  // Expected counts are the click's frequency times 0.02 s: about 31 for the bar at 1568 Hz and
  // about 21 for the beat at 1046.5 Hz.
  EXPECT_NEAR(risingCrossings(bar, 0), 0.02 * 1568.0, 1.0);
  EXPECT_NEAR(risingCrossings(beat, 0), 0.02 * 1046.5, 1.0);
}

TEST_F(MetronomeTest, MonoBuffersGetTheClickOnTheirOnlyChannel) {
  player.setMetronomeLevel(1.0f);
  const auto audio = click(player, 512, 1);
  // A one-channel buffer still gets the full click.
  EXPECT_GT(audio.getMagnitude(0, 0, 512), 0.4f);
}

TEST_F(MetronomeTest, TurningOffLetsTheClickRingOutThenStops) {
  player.setMetronomeLevel(1.0f);
  click(player, 64);
  player.setMetronome(false);
  const auto tail = click(player, 64);
  EXPECT_GT(tail.getMagnitude(0, 0, 64), 0.3f); // no abrupt cut

  bool silent = false;
  // Each 64-sample block is checked until one is silent; until then the second half of every block
  // stays below 0.5, so the click keeps fading rather than restarting.
  for (int i = 0; i < 200 && !silent; ++i) {
    const auto audio = click(player, 64);
    silent = audio.getMagnitude(0, 64) == 0.0f;
    if (!silent) {
      EXPECT_LT(audio.getMagnitude(0, 32, 32), 0.5f);
    }
  }
  EXPECT_TRUE(silent);
  for (int i = 0; i < 200; ++i) // 12 000 samples later, past the next beats: still silent
    ASSERT_EQ(click(player, 64).getMagnitude(0, 64), 0.0f);
}

TEST_F(MetronomeTest, AtMostSixteenClicksPerBlock) {
  auto s = std::make_shared<MidiSong>();
  s->events.push_back({0.0, on(60)});
  s->events.push_back({1.0, off(60)});
  // Twenty-five beats 5 samples apart all fall within the first 121 samples of one 128-sample
  // block.
  for (int i = 0; i < 25; ++i) // a beat every 5 samples
    s->beats.push_back({5.0 * i / 48000.0, false});
  s->lengthSeconds = 1.0;
  player.stop();
  player.setSong(s);
  player.play();
  player.setMetronomeLevel(1.0f);
  const auto audio = click(player, 128);
  // A starting click outputs exactly 0; the 17th beat (at sample 80) starts none.
  EXPECT_EQ(audio.getSample(0, 75), 0.0f);
  EXPECT_NE(audio.getSample(0, 80), 0.0f);
}

// One thread keeps handing new songs to the player (dropping its own references at once)
// while another processes blocks under the allocation guard: the audio side never
// allocates, frees (a song or anything else) or waits.
TEST(MidiPlayerHandOver, AudioThreadNeverAllocatesFreesOrWaits) {
  MidiPlayer player;
  player.prepare(48000.0);
  player.setLooping(true);
  player.setMetronome(true);
  player.setMetronomeLevel(1.0f);

  // Variants differ in notes and length, so each hand-over gives a different song; events come 0.5
  // ms apart on all sixteen channels with sustain pedal changes.
  const auto makeSong = [](int variant) {
    auto s = std::make_shared<MidiSong>();
    for (int i = 0; i < 64; ++i) {
      const int note = 36 + (i + variant) % 48;
      s->events.push_back({0.001 * i, on(note, 1 + i % 16)});
      s->events.push_back({0.001 * i + 0.0005, cc(64, 100, 1 + i % 16)});
    }
    for (int i = 0; i < 64; ++i)
      s->beats.push_back({0.001 * i, i % 4 == 0});
    s->lengthSeconds = 0.064 + 0.001 * (variant % 5);
    return piano::MidiSongPtr(std::move(s));
  };

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  int violations = 0;
  int handOvers = 0;
  std::thread audio([&] {
    juce::MidiBuffer midi;
    // The MIDI buffer is reserved before the guard is created, so neither its setup nor later
    // growth within that room counts as an allocation.
    midi.ensureSize(64 * 1024);
    juce::AudioBuffer<float> buffer(2, 256);
    const norva::testing::AllocationGuard guard;
    // The audio thread keeps going until the main thread has finished and at least 2000 blocks
    // have run.
    while (!done.load() || blocks.load() < 2000) {
      midi.clear();
      buffer.clear();
      player.process(midi, 256);
      player.renderMetronome(buffer, 256);
      blocks.fetch_add(1);
    }
    // This is written on the audio thread and read only after join, which orders the two.
    violations = guard.violations();
  });

  // Hand-overs are mixed with seeks, play calls and speed changes at different periods; the speeds
  // range from 0.25 to 1.85.
  for (int i = 0; i < 3000; ++i) {
    player.setSong(makeSong(i));
    if (i % 7 == 0)
      player.seek(0.01 * (i % 5));
    if (i % 3 == 0)
      player.play();
    if (i % 11 == 0)
      player.setSpeed(0.25f + 0.1f * static_cast<float>(i % 17));
    ++handOvers;
    // An occasional yield gives the audio thread turns while the hand-overs run.
    if (i % 64 == 0)
      std::this_thread::yield();
  }
  done.store(true);
  audio.join();

  EXPECT_EQ(handOvers, 3000);
  EXPECT_GE(blocks.load(), 2000);
  EXPECT_EQ(violations, 0);
}

} // namespace
