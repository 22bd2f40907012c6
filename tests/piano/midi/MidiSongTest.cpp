/*
 * Tests the loader that turns standard MIDI file bytes into a song: a tempo, a title and file
 * taken from the given path, channel events timed in seconds, a length, and a grid of beats marked
 * where bars start. Each test builds file bytes with the TrackBytes, file and header builders. It
 * reads them through load, which wraps them in a memory stream, or through loadMidiSong on a real
 * file, then checks the song's fields. Failed loads are checked by their error code and exact
 * message.
 */
#include "piano/midi/MidiSong.h"
#include "tests/piano/midi/MidiTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace norva;
using namespace norva::testing::midi;

// Quarter note of the test files.
constexpr std::uint16_t q = 480;

// The loaded song, or an empty one after a failure (which fails the test).
piano::MidiSongPtr loaded(const foundation::core::Result<piano::MidiSongPtr>& result) {
  // EXPECT rather than ASSERT, so the test goes on after a failed load. The empty song returned
  // then gives later lines a real object to dereference, and their size checks fail as well.
  EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message);
  return result.ok() ? result.value() : std::make_shared<const piano::MidiSong>();
}

void expectFailure(const foundation::core::Result<piano::MidiSongPtr>& result, int code,
                   const char* text) {
  // ASSERT here returns only from this helper, so error() is never read from a result that
  // succeeded.
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, code);
  EXPECT_EQ(result.error().message, juce::String(text));
}

void expectUnreadable(const foundation::core::Result<piano::MidiSongPtr>& result) {
  expectFailure(result, foundation::core::errorCode::kFileSystem, "Cannot read this MIDI file");
}

TEST(MidiSong, TempoAtTickZeroSetsStartingTempoAndAllTimes) {
  TrackBytes tempoTrack;
  tempoTrack.tempo(0, 600000).tempo(2 * q, 1000000).end(); // 100 BPM, then 60 BPM at beat 2
  TrackBytes notes;
  notes.event(q, {0x90, 60, 90}).event(2 * q, {0x80, 60, 0}).end();
  // The title is the file name without its folder or extension.
  const auto song = loaded(load(file(q, {tempoTrack, notes}), "/songs/Waltz in A.mid"));

  EXPECT_DOUBLE_EQ(song->tempoBpm, 100.0);
  EXPECT_EQ(song->title, "Waltz in A");
  EXPECT_EQ(song->file.getFullPathName(), "/songs/Waltz in A.mid");
  ASSERT_EQ(song->events.size(), 2u);
  // The note-on at tick 480 is one quarter at 100 BPM, which is 0.6 s.
  EXPECT_DOUBLE_EQ(song->events[0].seconds, 0.6);
  // Two quarters at 0.6 s to the tempo change at tick 960, then one at 1 s.
  EXPECT_DOUBLE_EQ(song->events[1].seconds, 2.2);
  EXPECT_DOUBLE_EQ(song->lengthSeconds, 2.2);
}

// Both tracks set a tempo at tick 0. The second track's 400000 microseconds per quarter (150 BPM)
// is the one kept, so tick 480 falls at 0.4 s and tick 960 at 0.8 s.
TEST(MidiSong, LastTempoAtTickZeroWinsAcrossTracks) {
  TrackBytes first;
  first.tempo(0, 600000).end();
  TrackBytes second;
  second.tempo(0, 400000).event(q, {0x90, 60, 90}).event(q, {0x80, 60, 0}).end();
  const auto song = loaded(load(file(q, {first, second})));
  EXPECT_DOUBLE_EQ(song->tempoBpm, 150.0);
  ASSERT_EQ(song->events.size(), 2u);
  EXPECT_DOUBLE_EQ(song->events[0].seconds, 0.4);
  EXPECT_DOUBLE_EQ(song->events[1].seconds, 0.8);
}

// Both tempo events are dropped, so the default 120 BPM holds: 500000 microseconds per quarter
// puts tick 960 at 1.0 s.
TEST(MidiSong, DamagedTempoEventsAreIgnored) {
  TrackBytes track;
  track
      .event(0, {0xff, 0x51, 0x01, 0x07}) // one byte instead of three
      .tempo(0, 0)                        // zero microseconds per quarter
      .event(q, {0x90, 60, 90})
      .event(q, {0x80, 60, 0})
      .end();
  const auto song = loaded(load(file(q, {track})));
  EXPECT_DOUBLE_EQ(song->tempoBpm, 120.0);
  ASSERT_EQ(song->events.size(), 2u);
  EXPECT_DOUBLE_EQ(song->events[1].seconds, 1.0);
}

TEST(MidiSong, MergedOrderPutsNoteOffsFirstAndKeepsTrackOrderOtherwise) {
  TrackBytes first;
  first.event(q, {0xb0, 64, 127})
      .event(0, {0x90, 60, 90})
      .event(0, {0xc0, 5})     // program change: dropped
      .event(0, {0xe0, 0, 64}) // pitch bend: dropped
      .event(q, {0x90, 60, 0}) // velocity 0: a note-off
      .end();
  TrackBytes second;
  second.event(0, {0x90, 64, 70}).event(q, {0x80, 64, 0}).event(q, {0x91, 67, 50}).end();
  const auto song = loaded(load(file(q, {first, second})));

  // Eight channel events in all, less the program change and the pitch bend, leaves six.
  ASSERT_EQ(song->events.size(), 6u);
  const auto& e = song->events;
  EXPECT_TRUE(e[0].message.isNoteOn() && e[0].message.getNoteNumber() == 64);
  // Tick 480: the note-off of track 2 goes before track 1's controller and note-on.
  EXPECT_TRUE(e[1].message.isNoteOff() && e[1].message.getNoteNumber() == 64);
  EXPECT_TRUE(e[2].message.isController());
  EXPECT_TRUE(e[3].message.isNoteOn() && e[3].message.getNoteNumber() == 60);
  // Tick 960: the velocity-0 note-on counts as a note-off.
  EXPECT_TRUE(e[4].message.isNoteOff() && e[4].message.getNoteNumber() == 60);
  // Status 0x91 is the second channel, since JUCE counts channels from 1.
  EXPECT_TRUE(e[5].message.isNoteOn() && e[5].message.getChannel() == 2);
  // Merged times never go backwards, even where ticks tie.
  for (std::size_t i = 1; i < e.size(); ++i)
    EXPECT_LE(e[i - 1].seconds, e[i].seconds);
  // The file message keeps its time stamp in ticks.
  EXPECT_DOUBLE_EQ(e[5].message.getTimeStamp(), 2.0 * q);
}

// At the default 120 BPM the note-off at tick 960 ends the song at 1.0 s. The dropped program
// change at tick 5960 and the later track end do not count toward the length.
TEST(MidiSong, LengthIsTheLastKeptEventNotTheTrackEnd) {
  TrackBytes track;
  track.event(0, {0x90, 60, 90}).event(2 * q, {0x80, 60, 0}).event(5000, {0xc0, 1}).end(9000);
  const auto song = loaded(load(file(q, {track})));
  EXPECT_DOUBLE_EQ(song->lengthSeconds, 1.0);
  // Beats at 0, 0.5 and 1.0 s cover the kept events.
  ASSERT_EQ(song->beats.size(), 3u);
  EXPECT_DOUBLE_EQ(song->beats.back().seconds, 1.0);
}

// One track has only sustain-pedal controller events, the other only velocity-0 note-ons and
// note-offs; neither sounds a note.
TEST(MidiSong, FilesWithoutSoundingNotesAreRejected) {
  TrackBytes controllers;
  controllers.event(0, {0xb0, 64, 127}).event(q, {0xb0, 64, 0}).end();
  TrackBytes silentNotes;
  silentNotes.event(0, {0x90, 60, 0}).event(q, {0x80, 60, 0}).end();
  for (const auto& track : {controllers, silentNotes})
    expectFailure(load(file(q, {track})), foundation::core::errorCode::kInvalid,
                  "This MIDI file contains no notes");
}

// 3/4 gives quarter beats 0.5 s apart with a bar every third beat, up to tick 5760 (four bars).
// From there 6/8 gives eighth beats, 240 ticks or 0.25 s apart, with a bar every sixth. The 2880
// ticks to the last note make twelve more eighths, so beat 24 lands at 9.0 s and there are 25
// beats.
TEST(MidiSong, ThreeFourThenSixEightRestartsTheBarAndHalvesTheBeat) {
  TrackBytes meta;
  meta.timeSignature(0, 3, 2).timeSignature(12 * q, 6, 3).end(); // 3/4, then 6/8 at bar 5
  TrackBytes notes;
  notes.event(0, {0x90, 60, 90}).event(18 * q, {0x80, 60, 0}).end(); // last tick 8640
  const auto song = loaded(load(file(q, {meta, notes})));

  ASSERT_EQ(song->beats.size(), 25u);
  for (std::size_t i = 0; i < song->beats.size(); ++i) {
    const bool bar = i < 12 ? i % 3 == 0 : (i - 12) % 6 == 0;
    EXPECT_EQ(song->beats[i].bar, bar) << "beat " << i;
    const double seconds =
        i <= 12 ? 0.5 * static_cast<double>(i) : 6.0 + 0.25 * static_cast<double>(i - 12);
    EXPECT_DOUBLE_EQ(song->beats[i].seconds, seconds) << "beat " << i;
  }
}

// Exponent 200 would make the denominator 2 to the 200th; both signatures are dropped.
TEST(MidiSong, InvalidTimeSignaturesAreIgnored) {
  TrackBytes track;
  track
      .timeSignature(0, 0, 2)   // numerator 0
      .timeSignature(0, 3, 200) // denominator 2^200
      .event(0, {0x90, 60, 90})
      .event(3 * q, {0x80, 60, 0})
      .end();
  const auto song = loaded(load(file(q, {track})));
  // Still 4/4: quarter beats, the bar only on the first.
  ASSERT_EQ(song->beats.size(), 4u);
  EXPECT_TRUE(song->beats[0].bar);
  EXPECT_FALSE(song->beats[3].bar);
  EXPECT_DOUBLE_EQ(song->beats[3].seconds, 1.5);
}

// 25 frames of 40 ticks make 1000 ticks per second, so tick 1000 falls at 1.0 s. The tempo event
// leaves tempoBpm at the 120 default, and beats still fall every 0.5 s.
TEST(MidiSong, SmpteTimingUsesFramesAndTicksPerFrame) {
  TrackBytes track;
  track.tempo(0, 1000000).event(0, {0x90, 60, 90}).event(1000, {0x80, 60, 0}).end();
  const auto song = loaded(load(file(0xe728, {track}))); // -25 fps, 40 ticks per frame
  EXPECT_DOUBLE_EQ(song->tempoBpm, 120.0);
  ASSERT_EQ(song->events.size(), 2u);
  EXPECT_DOUBLE_EQ(song->events[1].seconds, 1.0);
  ASSERT_EQ(song->beats.size(), 3u);
  EXPECT_DOUBLE_EQ(song->beats[1].seconds, 0.5);
  EXPECT_DOUBLE_EQ(song->beats[2].seconds, 1.0);
}

// With ticks per frame taken as 1, 25 frames give 25 ticks per second, so tick 25 falls at 1.0 s.
TEST(MidiSong, SmpteWithZeroTicksPerFrameStaysFinite) {
  TrackBytes track;
  track.event(0, {0x90, 60, 90}).event(25, {0x80, 60, 0}).end();
  const auto song = loaded(load(file(0xe700, {track})));
  EXPECT_DOUBLE_EQ(song->lengthSeconds, 1.0); // counted as 1 tick per frame
}

// A song of length 0 still gets the beat at tick 0, marked as a bar.
TEST(MidiSong, NotesOnlyAtTickZeroGiveASingleBeat) {
  TrackBytes track;
  track.event(0, {0x90, 60, 90}).event(0, {0x80, 60, 0}).end();
  const auto song = loaded(load(file(q, {track})));
  EXPECT_DOUBLE_EQ(song->lengthSeconds, 0.0);
  ASSERT_EQ(song->beats.size(), 1u);
  EXPECT_TRUE(song->beats[0].bar);
}

// 0x0fffffff is the largest four-byte delta. At 24 ticks per quarter it spans over eleven million
// beats, so the grid stops at 200000.
TEST(MidiSong, BeatGridIsCapped) {
  TrackBytes track;
  track.event(0, {0x90, 60, 90}).event(0x0fffffff, {0x80, 60, 0}).end();
  const auto song = loaded(load(file(24, {track})));
  EXPECT_EQ(song->beats.size(), 200000u);
}

// Track 1's second event reuses the 0x90 status, and its velocity 0 makes it a note-off. Bytes
// appended after its end-of-track event leave 0x90 as track 1's last status. Track 2 starts with
// data bytes, which must not be read as note-ons on key 64.
TEST(MidiSong, RunningStatusWorksWithinATrackButNotAcrossTracks) {
  TrackBytes first;
  first.event(0, {0x90, 60, 90}).event(q, {60, 0}).end(0); // running note-on, velocity 0
  first.event(0, {0x90, 62, 90});                          // track ends on a note-on status
  TrackBytes second;
  second.event(0, {64, 90}).event(q, {64, 0}); // no status byte of its own
  const auto song = loaded(load(file(q, {first, second})));
  ASSERT_GE(song->events.size(), 2u);
  for (const auto& event : song->events)
    EXPECT_NE(event.message.getNoteNumber(), 64) << "running status leaked into track 2";
  EXPECT_EQ(song->events[1].message.getNoteNumber(), 60);
  EXPECT_TRUE(song->events[1].message.isNoteOff());
}

// Every prefix, from empty up to one byte short of the whole file, has to fail with the same
// unreadable error.
TEST(MidiSong, EveryTruncationOfAFileIsUnreadable) {
  TrackBytes meta;
  meta.tempo(0, 500000).timeSignature(0, 4, 2).end();
  TrackBytes notes;
  notes.event(0, {0x90, 60, 90}).event(q, {0x80, 60, 0}).end();
  const auto whole = file(q, {meta, notes});
  ASSERT_TRUE(load(whole).ok());
  for (std::size_t size = 0; size < whole.size(); ++size)
    expectUnreadable(load(Bytes(whole.begin(), whole.begin() + static_cast<long>(size))));
}

// A format 0 header for one track, followed by a chunk whose declared length is far beyond its
// real body.
TEST(MidiSong, HugeTrackLengthsAreUnreadable) {
  TrackBytes notes;
  notes.event(0, {0x90, 60, 90}).event(q, {0x80, 60, 0}).end();
  for (const std::int64_t declared : {std::int64_t{0x7fffffff}, std::int64_t{0xffffffff}}) {
    auto bytes = header(0, 1, q);
    append(bytes, notes.chunk(declared));
    expectUnreadable(load(bytes));
  }
}

// Plain text, a temporary file that is never written, and a folder all give the same error.
TEST(MidiSong, FilesThatAreNotMidiAreUnreadable) {
  const juce::TemporaryFile text(".mid");
  ASSERT_TRUE(text.getFile().replaceWithText("Dear diary, today I played the piano.\n"));
  expectUnreadable(piano::loadMidiSong(text.getFile()));

  const juce::TemporaryFile missing(".mid");
  expectUnreadable(piano::loadMidiSong(missing.getFile()));

  const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
  expectUnreadable(piano::loadMidiSong(folder));
}

// manyNotes(3) gives three note-ons and three note-offs.
TEST(MidiSong, LoadsFromDisk) {
  const juce::TemporaryFile temporary(".mid");
  const auto bytes = manyNotes(3);
  ASSERT_TRUE(temporary.getFile().replaceWithData(bytes.data(), bytes.size()));
  const auto result = piano::loadMidiSong(temporary.getFile());
  const auto song = loaded(result);
  EXPECT_EQ(song->events.size(), 6u);
  EXPECT_EQ(song->file, temporary.getFile());
  EXPECT_EQ(song->title, temporary.getFile().getFileNameWithoutExtension());
}

// At the default 120 BPM each quarter-note lasts 0.5 s, so the song is 50000 s long. One beat per
// quarter plus the one at tick 0 gives notes + 1 beats, under the 200000 cap.
TEST(MidiSong, HundredThousandNotes) {
  constexpr int notes = 100000;
  const auto result = load(manyNotes(notes));
  const auto song = loaded(result);
  ASSERT_EQ(song->events.size(), 2u * notes);
  EXPECT_TRUE(std::is_sorted(song->events.begin(), song->events.end(),
                             [](const auto& a, const auto& b) { return a.seconds < b.seconds; }));
  EXPECT_DOUBLE_EQ(song->lengthSeconds, 0.5 * notes);
  EXPECT_EQ(song->beats.size(), static_cast<std::size_t>(notes) + 1);
  // At each quarter the previous note's note-off precedes the next note-on.
  EXPECT_TRUE(song->events[1].message.isNoteOff());
  EXPECT_TRUE(song->events[2].message.isNoteOn());
}

// Irregular deltas, a 7/8 change and a second tempo. The two loads must agree exactly, so seconds
// are compared with EXPECT_EQ rather than within a tolerance.
TEST(MidiSong, SameBytesGiveTheSameSong) {
  TrackBytes meta;
  meta.tempo(0, 545454).timeSignature(q, 7, 3).tempo(3 * q, 432100).end();
  TrackBytes notes;
  for (int i = 0; i < 50; ++i)
    notes.event(static_cast<std::uint32_t>(37 * i % 200), {0x90, static_cast<std::uint8_t>(i), 80})
        .event(static_cast<std::uint32_t>(11 * i % 90), {0x80, static_cast<std::uint8_t>(i), 0});
  notes.end();
  const auto bytes = file(q, {meta, notes});
  const auto a = loaded(load(bytes));
  const auto b = loaded(load(bytes));
  ASSERT_EQ(a->events.size(), b->events.size());
  for (std::size_t i = 0; i < a->events.size(); ++i) {
    EXPECT_EQ(a->events[i].seconds, b->events[i].seconds);
    EXPECT_TRUE(a->events[i].message.getDescription() == b->events[i].message.getDescription());
  }
  ASSERT_EQ(a->beats.size(), b->beats.size());
  for (std::size_t i = 0; i < a->beats.size(); ++i)
    EXPECT_EQ(a->beats[i].seconds, b->beats[i].seconds);
}

} // namespace
