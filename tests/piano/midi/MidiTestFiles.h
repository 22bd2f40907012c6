// Builders of standard MIDI file bytes for the MIDI tests, good and deliberately damaged.
#pragma once

#include "piano/midi/MidiSong.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace norva::testing::midi {

using Bytes = std::vector<std::uint8_t>;

// Appends the bytes of `more` to `bytes`.
inline void append(Bytes& bytes, const Bytes& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// The variable-length quantity of the file format.
inline Bytes variableLength(std::uint32_t value) {
  Bytes reversed{static_cast<std::uint8_t>(value & 0x7f)};
  while ((value >>= 7) != 0)
    reversed.push_back(static_cast<std::uint8_t>((value & 0x7f) | 0x80));
  return {reversed.rbegin(), reversed.rend()};
}

// Builds the event bytes of one track chunk: each event is a delta time and raw bytes.
class TrackBytes {
public:
  // Adds `raw` after `delta` ticks.
  TrackBytes& event(std::uint32_t delta, std::initializer_list<std::uint8_t> raw) {
    append(body, variableLength(delta));
    body.insert(body.end(), raw.begin(), raw.end());
    return *this;
  }
  // Adds `raw` (a message's bytes, whatever they hold) after `delta` ticks.
  TrackBytes& event(std::uint32_t delta, const Bytes& raw) {
    append(body, variableLength(delta));
    append(body, raw);
    return *this;
  }
  // Adds a tempo meta event in microseconds per quarter note.
  TrackBytes& tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    return event(delta, {0xff, 0x51, 0x03, static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                         static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                         static_cast<std::uint8_t>(microsecondsPerQuarter)});
  }
  // Adds a time signature meta event (denominator given as its power of two).
  TrackBytes& timeSignature(std::uint32_t delta, std::uint8_t numerator, std::uint8_t exponent) {
    return event(delta, {0xff, 0x58, 0x04, numerator, exponent, 24, 8});
  }
  // Adds the end-of-track meta event.
  TrackBytes& end(std::uint32_t delta = 0) { return event(delta, {0xff, 0x2f, 0x00}); }

  // The complete chunk: "MTrk", the body length (or `declaredLength`) and the body.
  Bytes chunk(std::int64_t declaredLength = -1) const {
    const auto length = static_cast<std::uint32_t>(
        declaredLength >= 0 ? declaredLength : static_cast<std::int64_t>(body.size()));
    Bytes bytes{'M',
                'T',
                'r',
                'k',
                static_cast<std::uint8_t>(length >> 24),
                static_cast<std::uint8_t>(length >> 16),
                static_cast<std::uint8_t>(length >> 8),
                static_cast<std::uint8_t>(length)};
    append(bytes, body);
    return bytes;
  }

private:
  Bytes body;
};

// A header chunk: format type, number of tracks and the time division word.
inline Bytes header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
  return {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          static_cast<std::uint8_t>(format >> 8),
          static_cast<std::uint8_t>(format),
          static_cast<std::uint8_t>(tracks >> 8),
          static_cast<std::uint8_t>(tracks),
          static_cast<std::uint8_t>(division >> 8),
          static_cast<std::uint8_t>(division)};
}

// A whole file from a division word and its tracks.
inline Bytes file(std::uint16_t division, std::initializer_list<TrackBytes> tracks) {
  auto bytes =
      header(tracks.size() == 1 ? 0 : 1, static_cast<std::uint16_t>(tracks.size()), division);
  for (const auto& track : tracks)
    append(bytes, track.chunk());
  return bytes;
}

// Reads `bytes` through the same path as a file on disk.
inline foundation::core::Result<piano::MidiSongPtr>
load(const Bytes& bytes, const juce::String& name = "/songs/test.mid") {
  juce::MemoryInputStream stream(bytes.data(), bytes.size(), false);
  return piano::loadMidiSong(stream, juce::File(name));
}

// A one-track file at 480 ticks per quarter with `count` notes of one quarter each,
// cycling through the keyboard, the way a long piano piece would look.
inline Bytes manyNotes(int count) {
  TrackBytes track;
  for (int i = 0; i < count; ++i) {
    const auto key = static_cast<std::uint8_t>(21 + i % 88);
    track.event(0, {0x90, key, 80}).event(480, {0x80, key, 0});
  }
  track.end();
  return file(480, {track});
}

} // namespace norva::testing::midi
