#include "piano/midi/MidiSong.h"

#include "piano/midi/MidiBytes.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace norva::piano {
namespace {

// Default tempo of a standard MIDI file: 120 quarter notes per minute.
constexpr double kDefaultSecondsPerQuarter = 0.5;
// The metronome grid never grows beyond this many beats (about 28 hours at 120 BPM).
constexpr std::size_t kMaximumBeats = 200000;
// Meta event types of the file format.
constexpr int kTempoMetaType = 0x51;
constexpr int kTimeSignatureMetaType = 0x58;
// Largest accepted power-of-two exponent of a time signature's denominator (fits an int).
constexpr int maximumDenominatorExponent = 30;

// One entry of the tempo map.
struct TempoChange {
  double tick = 0.0;
  double secondsPerQuarter = kDefaultSecondsPerQuarter;
  double seconds = 0.0;
};

// One time signature of the beat grid.
struct TimeSignature {
  double tick = 0.0;
  int numerator = 4;
  int denominator = 4;
};

// The payload bytes of a meta event of the given type, checked against the message's own
// size (a truncated meta event in a damaged file must not be read past its end).
struct MetaPayload {
  const juce::uint8* data = nullptr;
  int size = 0;
};

std::optional<MetaPayload> metaPayload(const juce::MidiMessage& message, int type) {
  const auto* raw = message.getRawData();
  const int rawSize = message.getRawDataSize();
  if (rawSize < 3 || raw[0] != 0xff || raw[1] != type)
    return std::nullopt;
  const auto length = juce::MidiMessage::readVariableLengthValue(raw + 2, rawSize - 2);
  if (!length.isValid())
    return std::nullopt;
  const int start = 2 + length.bytesUsed;
  return MetaPayload{raw + start, std::clamp(rawSize - start, 0, std::max(length.value, 0))};
}

// Converts ticks to seconds: SMPTE timing or ticks per quarter with a tempo map.
class TimeBase {
public:
  explicit TimeBase(const juce::MidiFile& file) {
    const auto format = static_cast<std::uint16_t>(file.getTimeFormat());
    smpte = (format & 0x8000u) != 0;
    if (smpte) {
      // The high byte is the negated frame rate, the low byte the ticks per frame. A
      // damaged header with 0 ticks per frame counts as 1 so no time becomes infinite.
      const int framesPerSecond = -static_cast<int>(static_cast<std::int8_t>(format >> 8));
      const int ticksPerFrame = std::max(1, static_cast<int>(format & 0xffu));
      secondsPerTick = 1.0 / (framesPerSecond * ticksPerFrame);
      ticksPerQuarter = kDefaultSecondsPerQuarter / secondsPerTick;
      return;
    }
    ticksPerQuarter = std::max(1, static_cast<int>(static_cast<std::int16_t>(format)));
    buildTempoMap(file);
  }

  // Seconds from the start of the song at tick `tick`.
  double secondsAt(double tick) const noexcept {
    if (smpte)
      return tick * secondsPerTick;
    auto entry = std::upper_bound(map.begin(), map.end(), tick,
                                  [](double t, const TempoChange& c) { return t < c.tick; });
    if (entry != map.begin())
      --entry;
    return entry->seconds + (tick - entry->tick) * entry->secondsPerQuarter / ticksPerQuarter;
  }

  // Ticks of one quarter note (under SMPTE timing: of 0.5 s).
  double quarterTicks() const noexcept { return ticksPerQuarter; }

  // Starting tempo in quarter notes per minute.
  double startTempoBpm() const noexcept {
    return smpte ? 60.0 / kDefaultSecondsPerQuarter : 60.0 / map.front().secondsPerQuarter;
  }

private:
  void buildTempoMap(const juce::MidiFile& file) {
    std::vector<TempoChange> tempos;
    for (int t = 0; t < file.getNumTracks(); ++t) {
      const auto* track = file.getTrack(t);
      for (int i = 0; i < track->getNumEvents(); ++i) {
        const auto& message = track->getEventPointer(i)->message;
        const auto payload = metaPayload(message, kTempoMetaType);
        if (!payload || payload->size < 3)
          continue;
        const auto microseconds = (static_cast<std::uint32_t>(payload->data[0]) << 16) |
                                  (static_cast<std::uint32_t>(payload->data[1]) << 8) |
                                  static_cast<std::uint32_t>(payload->data[2]);
        // A tempo of 0 microseconds per quarter would stop time (and make the tempo
        // infinite); it is no tempo at all and is skipped.
        if (microseconds == 0)
          continue;
        tempos.push_back({message.getTimeStamp(), microseconds / 1.0e6, 0.0});
      }
    }
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });

    map.push_back({0.0, kDefaultSecondsPerQuarter, 0.0});
    for (auto change : tempos) {
      change.seconds = secondsAt(change.tick);
      if (change.tick <= 0.0)
        map.clear();
      map.push_back(change);
    }
  }

  bool smpte = false;
  double secondsPerTick = 0.0;
  double ticksPerQuarter = 1.0;
  std::vector<TempoChange> map;
};

std::vector<TimeSignature> timeSignatures(const juce::MidiFile& file) {
  std::vector<TimeSignature> found;
  for (int t = 0; t < file.getNumTracks(); ++t) {
    const auto* track = file.getTrack(t);
    for (int i = 0; i < track->getNumEvents(); ++i) {
      const auto& message = track->getEventPointer(i)->message;
      const auto payload = metaPayload(message, kTimeSignatureMetaType);
      if (!payload || payload->size < 2)
        continue;
      const int numerator = payload->data[0];
      const int exponent = payload->data[1];
      if (numerator < 1 || exponent > maximumDenominatorExponent)
        continue;
      found.push_back({message.getTimeStamp(), numerator, 1 << exponent});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const TimeSignature& a, const TimeSignature& b) { return a.tick < b.tick; });

  std::vector<TimeSignature> list{{0.0, 4, 4}};
  for (const auto& signature : found) {
    if (signature.tick <= 0.0)
      list.clear();
    list.push_back(signature);
  }
  return list;
}

std::vector<MidiSong::Beat> beatGrid(const juce::MidiFile& file, const TimeBase& time,
                                     double lastTick) {
  const auto signatures = timeSignatures(file);
  std::vector<MidiSong::Beat> beats;
  double beat = 0.0;
  int count = 0;
  std::size_t current = 0;
  while (beats.size() < kMaximumBeats) {
    // Half a tick of tolerance: a signature at a beat's tick takes effect on that beat.
    while (current + 1 < signatures.size() && signatures[current + 1].tick <= beat + 0.5) {
      ++current;
      count = 0;
    }
    beats.push_back({time.secondsAt(beat), count == 0});
    beat += 4.0 * time.quarterTicks() / signatures[current].denominator;
    if (lastTick < beat)
      break;
    count = (count + 1) % signatures[current].numerator;
  }
  return beats;
}

bool holdsNotes(const juce::MidiFile& file) {
  for (int t = 0; t < file.getNumTracks(); ++t) {
    const auto* track = file.getTrack(t);
    for (int i = 0; i < track->getNumEvents(); ++i) {
      const auto& message = track->getEventPointer(i)->message;
      if (message.isNoteOn() && hasIntactChannelData(message))
        return true;
    }
  }
  return false;
}

foundation::core::Error unreadable() {
  return {foundation::core::errorCode::kFileSystem, juce::translate("Cannot read this MIDI file")};
}

} // namespace

foundation::core::Result<MidiSongPtr> loadMidiSong(const juce::File& file) {
  const auto stream = file.createInputStream();
  if (stream == nullptr || stream->failedToOpen())
    return unreadable();
  return loadMidiSong(*stream, file);
}

foundation::core::Result<MidiSongPtr> loadMidiSong(juce::InputStream& stream,
                                                   const juce::File& file) {
  juce::MidiFile midiFile;
  // Matching note-offs are created for notes the file leaves unterminated.
  if (!midiFile.readFrom(stream, true))
    return unreadable();
  return makeMidiSong(midiFile, file);
}

foundation::core::Result<MidiSongPtr> makeMidiSong(const juce::MidiFile& midiFile,
                                                   const juce::File& file) {
  if (!holdsNotes(midiFile))
    return foundation::core::Error{foundation::core::errorCode::kInvalid,
                                   juce::translate("This MIDI file contains no notes")};

  const TimeBase time(midiFile);
  auto song = std::make_shared<MidiSong>();
  song->file = file;
  song->title = file.getFileNameWithoutExtension();
  song->tempoBpm = time.startTempoBpm();

  double lastTick = 0.0;
  for (int t = 0; t < midiFile.getNumTracks(); ++t) {
    const auto* track = midiFile.getTrack(t);
    for (int i = 0; i < track->getNumEvents(); ++i) {
      const auto& message = track->getEventPointer(i)->message;
      if (!message.isNoteOnOrOff() && !message.isController())
        continue;
      // A damaged event (a data byte of 128 or more) is dropped; the rest of the song plays.
      if (!hasIntactChannelData(message))
        continue;
      const double tick = message.getTimeStamp();
      lastTick = std::max(lastTick, tick);
      song->events.push_back({time.secondsAt(tick), message});
    }
  }

  // Stable: at equal times note-offs go first, otherwise track and event order stays.
  std::stable_sort(song->events.begin(), song->events.end(),
                   [](const MidiSong::Event& a, const MidiSong::Event& b) {
                     if (a.seconds != b.seconds)
                       return a.seconds < b.seconds;
                     return a.message.isNoteOff() && !b.message.isNoteOff();
                   });

  song->lengthSeconds = time.secondsAt(lastTick);
  song->beats = beatGrid(midiFile, time, lastTick);
  return MidiSongPtr(std::move(song));
}

} // namespace norva::piano
