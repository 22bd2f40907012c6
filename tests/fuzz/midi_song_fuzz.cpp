// libFuzzer harness: arbitrary bytes through the MIDI file reader and the song conversion.
// Any input must either load into a well-formed song or fail with one of the two read
// errors; everything else (a crash, a sanitizer report, a broken invariant) aborts.
#include "piano/midi/MidiBytes.h"
#include "piano/midi/MidiSong.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

bool wellFormed(const norva::piano::MidiSong& song) {
  if (song.events.empty() || song.beats.empty() || song.beats.size() > 200000)
    return false;
  if (!std::isfinite(song.tempoBpm) || song.tempoBpm <= 0.0)
    return false;
  double latest = 0.0;
  for (std::size_t i = 0; i < song.events.size(); ++i) {
    const double t = song.events[i].seconds;
    if (!std::isfinite(t) || t < 0.0 || (i > 0 && t < song.events[i - 1].seconds))
      return false;
    const auto& m = song.events[i].message;
    if ((!m.isNoteOnOrOff() && !m.isController()) || !norva::piano::hasIntactChannelData(m))
      return false;
    latest = t;
  }
  if (song.lengthSeconds != latest || !song.beats.front().bar || song.beats.front().seconds != 0.0)
    return false;
  for (std::size_t i = 1; i < song.beats.size(); ++i)
    if (!std::isfinite(song.beats[i].seconds) || song.beats[i].seconds < song.beats[i - 1].seconds)
      return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  juce::MemoryInputStream stream(data, size, false);
  const auto result = norva::piano::loadMidiSong(stream, juce::File("/fuzz/input.mid"));
  if (result.ok()) {
    if (!wellFormed(*result.value()))
      std::abort();
    return 0;
  }
  const auto& error = result.error();
  const bool expected = (error.code == 3 && error.message == "Cannot read this MIDI file") ||
                        (error.code == 1 && error.message == "This MIDI file contains no notes");
  if (!expected)
    std::abort();
  return 0;
}
