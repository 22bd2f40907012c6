// A standard MIDI file read once into an immutable, time-sorted song in seconds.
#pragma once

#include "foundation/core/Result.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace norva::piano {

// A loaded song: the note and controller events of all tracks merged and converted to
// seconds, the metronome grid, the length and the starting tempo. Never modified after it
// is made, so it is shared between threads through reference counting without locks.
struct MidiSong {
  // One kept event of the file at its time from the start of the song.
  struct Event {
    double seconds = 0.0;      // time from the start of the song
    juce::MidiMessage message; // the file's message; its own time stamp stays in ticks
  };

  // One metronome beat.
  struct Beat {
    double seconds = 0.0; // time from the start of the song
    bool bar = false;     // true on the first beat of a bar
  };

  juce::File file;            // the file the song was read from
  juce::String title;         // the file name without its extension
  std::vector<Event> events;  // ascending in time; at equal times note-offs first
  std::vector<Beat> beats;    // ascending in time
  double lengthSeconds = 0.0; // the time of the last kept event
  double tempoBpm = 120.0;    // the starting tempo in quarter notes per minute
};

// A shared, read-only song.
using MidiSongPtr = std::shared_ptr<const MidiSong>;

// Reads `file` as a standard MIDI file and converts it into a song; fails with code 3 when
// the file cannot be opened or parsed, and with code 1 when it holds no notes.
foundation::core::Result<MidiSongPtr> loadMidiSong(const juce::File& file);

// Same as loadMidiSong(file), reading the bytes from `stream`; `file` names the song.
foundation::core::Result<MidiSongPtr> loadMidiSong(juce::InputStream& stream,
                                                   const juce::File& file);

// Converts an already parsed file into a song; fails with code 1 when no track holds a
// note-on with a velocity above 0.
foundation::core::Result<MidiSongPtr> makeMidiSong(const juce::MidiFile& midiFile,
                                                   const juce::File& file);

} // namespace norva::piano
