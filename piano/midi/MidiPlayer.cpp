#include "piano/midi/MidiPlayer.h"

#include "piano/midi/MidiBytes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace norva::piano {
namespace {

// A ringing click below this envelope is inaudible (-80 dB) and is no longer rendered.
constexpr float kClickSilence = 0.0001f;
// The click's decay time constant: 12 ms, a short tick that does not mask the piano.
constexpr double kClickTimeConstant = 0.012;
// Click pitches: G6 on the first beat of a bar, C6 on the other beats.
constexpr double kBarClickHz = 1568.0;
constexpr double kBeatClickHz = 1046.5;
// Controllers the song may hold: sustain, sostenuto and soft pedal.
constexpr int kSustainPedal = 64;
constexpr int kSostenutoPedal = 66;
constexpr int kSoftPedal = 67;

} // namespace

void MidiPlayer::setSong(MidiSongPtr song) {
  // Both replaced pointers die at the end of this function, after the lock is released, so
  // a song that the audio thread gave back is freed here and never on the audio thread.
  MidiSongPtr previousInterface;
  MidiSongPtr previousPending;
  {
    const juce::SpinLock::ScopedLockType lock(songLock);
    previousInterface = std::exchange(interfaceSong, song);
    previousPending = std::exchange(pendingSong, std::move(song));
    pending.store(true);
  }
  seekRequest.store(-1.0);
  publishedPosition.store(0.0);
  finished.store(false);
}

MidiSongPtr MidiPlayer::getSong() const {
  const juce::SpinLock::ScopedLockType lock(songLock);
  return interfaceSong;
}

void MidiPlayer::play() noexcept {
  finished.store(false);
  playing.store(true);
}

void MidiPlayer::pause() noexcept {
  playing.store(false);
}

void MidiPlayer::stop() noexcept {
  playing.store(false);
  seekRequest.store(0.0);
  publishedPosition.store(0.0);
}

void MidiPlayer::seek(double seconds) noexcept {
  // A position that is not a number is no request at all.
  if (std::isnan(seconds))
    return;
  const double target = std::max(seconds, 0.0);
  seekRequest.store(target);
  publishedPosition.store(target);
}

void MidiPlayer::setSpeed(float newSpeed) noexcept {
  if (!std::isnan(newSpeed))
    speed.store(std::clamp(newSpeed, kMinimumSpeed, maximumSpeed));
}

void MidiPlayer::setLooping(bool shouldLoop) noexcept {
  looping.store(shouldLoop);
}

void MidiPlayer::setMetronome(bool on) noexcept {
  metronomeOn.store(on);
}

void MidiPlayer::setMetronomeLevel(float level) noexcept {
  if (!std::isnan(level))
    metronomeLevel.store(std::clamp(level, 0.0f, 1.0f));
}

void MidiPlayer::prepare(double newSampleRate) noexcept {
  if (newSampleRate > 0.0)
    sampleRate = newSampleRate;
  clickCount.store(0);
  clickEnvelope = 0.0f;
  clickPhase = 0.0f;
  clickIncrement = 0.0f;
  clickDecay = static_cast<float>(std::exp(-1.0 / (kClickTimeConstant * sampleRate)));
}

void MidiPlayer::locate(double seconds) noexcept {
  currentTime = seconds;
  nextEvent = 0;
  nextBeat.store(0);
  const MidiSong* song = activeSong.get();
  if (song == nullptr)
    return;
  const auto& events = song->events;
  nextEvent = static_cast<std::size_t>(
      std::lower_bound(events.begin(), events.end(), seconds,
                       [](const MidiSong::Event& e, double t) { return e.seconds < t; }) -
      events.begin());
  const auto& beats = song->beats;
  nextBeat.store(static_cast<std::size_t>(
      std::lower_bound(beats.begin(), beats.end(), seconds,
                       [](const MidiSong::Beat& b, double t) { return b.seconds < t; }) -
      beats.begin()));
}

void MidiPlayer::trackEffect(const juce::MidiMessage& message) noexcept {
  const int channel = std::clamp(message.getChannel(), 1, 16) - 1;
  if (message.isNoteOnOrOff()) {
    const int key = channel * 128 + message.getNoteNumber();
    const std::uint64_t bit = std::uint64_t{1} << (key % 64);
    if (message.isNoteOn())
      heldNotes[static_cast<std::size_t>(key / 64)] |= bit;
    else
      heldNotes[static_cast<std::size_t>(key / 64)] &= ~bit;
  } else if (message.isController()) {
    const int controller = message.getControllerNumber();
    if (controller == kSustainPedal || controller == kSostenutoPedal || controller == kSoftPedal)
      pedalUsed[static_cast<std::size_t>(channel)] = true;
  }
}

void MidiPlayer::releaseHeld(juce::MidiBuffer& midi, int sampleOffset) noexcept {
  for (int word = 0; word < kHeldWords; ++word) {
    auto bits = heldNotes[static_cast<std::size_t>(word)];
    while (bits != 0) {
      const int key = word * 64 + std::countr_zero(bits);
      bits &= bits - 1;
      midi.addEvent(juce::MidiMessage::noteOff(key / 128 + 1, key % 128, juce::uint8{0}),
                    sampleOffset);
    }
    heldNotes[static_cast<std::size_t>(word)] = 0;
  }
  for (int channel = 0; channel < 16; ++channel) {
    if (!pedalUsed[static_cast<std::size_t>(channel)])
      continue;
    for (const int controller : {kSustainPedal, kSostenutoPedal, kSoftPedal})
      midi.addEvent(juce::MidiMessage::controllerEvent(channel + 1, controller, 0), sampleOffset);
    pedalUsed[static_cast<std::size_t>(channel)] = false;
  }
}

void MidiPlayer::process(juce::MidiBuffer& midi, int numSamples) noexcept {
  int clicksPending = 0;
  clickCount.store(0);

  // Song hand-over: only ever tried, so the audio thread never waits. Swapping the
  // pointers changes no reference count, so nothing is allocated or freed here.
  if (pending.load() && songLock.tryEnter()) {
    std::swap(pendingSong, activeSong);
    pending.store(false);
    releaseHeld(midi, 0);
    locate(0.0);
    songLock.exit();
  }

  const MidiSong* song = activeSong.get();
  const double request = seekRequest.exchange(-1.0);
  if (request >= 0.0) {
    releaseHeld(midi, 0);
    locate(song != nullptr ? std::min(request, song->lengthSeconds) : 0.0);
  }

  if (!playing.load() || song == nullptr) {
    if (wasPlaying)
      releaseHeld(midi, 0);
    wasPlaying = false;
    publish();
    return;
  }

  wasPlaying = true;
  // Song seconds per output sample, with the speed read once for the whole block.
  const double rate = static_cast<double>(speed.load()) / sampleRate;
  const auto& events = song->events;
  const auto& beats = song->beats;
  const double length = song->lengthSeconds;

  int first = 0;
  while (first < numSamples) {
    const double end = currentTime + rate * (numSamples - first);
    int last = numSamples - 1;
    const auto offsetOf = [&](double seconds) {
      const double offset = first + std::trunc((seconds - currentTime) / rate);
      return static_cast<int>(std::clamp(offset, 0.0, static_cast<double>(last)));
    };

    for (; nextEvent < events.size() && events[nextEvent].seconds < end; ++nextEvent) {
      const auto& event = events[nextEvent];
      // A song made elsewhere than by the loader may hold damaged events: never played.
      if (!hasIntactChannelData(event.message))
        continue;
      trackEffect(event.message);
      midi.addEvent(event.message, offsetOf(event.seconds));
    }

    auto beat = nextBeat.load();
    for (; beat < beats.size() && beats[beat].seconds < end; ++beat)
      if (clicksPending < kMaximumClicks)
        clicks[static_cast<std::size_t>(clicksPending++)] = {offsetOf(beats[beat].seconds),
                                                             beats[beat].bar};
    nextBeat.store(beat);

    if (length > end || nextEvent < events.size()) {
      currentTime = end;
      break;
    }

    // The song ends in this block.
    last = std::min(last, offsetOf(length));
    releaseHeld(midi, last);
    locate(0.0);
    if (!looping.load() || !(length > 0.0)) {
      playing.store(false);
      finished.store(true);
      wasPlaying = false;
      break;
    }
    // Each new pass starts at least one sample later, so a very short song cannot loop
    // forever within one block.
    first = std::max(first + 1, last);
  }

  clickCount.store(clicksPending);
  publish();
}

void MidiPlayer::renderMetronome(juce::AudioBuffer<float>& buffer, int numSamples) noexcept {
  const bool on = metronomeOn.load();
  const int clicksPending = clickCount.load();
  const int numChannels = buffer.getNumChannels();
  if (((!on || clicksPending == 0) && clickEnvelope < kClickSilence) || numChannels == 0) {
    clickEnvelope = 0.0f;
    return;
  }

  const float level = metronomeLevel.load();
  const float amplitude = 0.5f * level * level;
  float* left = buffer.getWritePointer(0);
  float* right = numChannels > 1 ? buffer.getWritePointer(1) : nullptr;
  const int count = std::min(numSamples, buffer.getNumSamples());
  int next = 0;
  for (int k = 0; k < count; ++k) {
    float out = 0.0f;
    if (on && next < clicksPending && k >= clicks[static_cast<std::size_t>(next)].offset) {
      const double hz = clicks[static_cast<std::size_t>(next)].bar ? kBarClickHz : kBeatClickHz;
      clickIncrement = static_cast<float>(juce::MathConstants<double>::twoPi * hz / sampleRate);
      clickPhase = 0.0f;
      clickEnvelope = 1.0f;
      ++next;
    } else if (clickEnvelope < kClickSilence) {
      continue;
    } else {
      out = clickEnvelope * amplitude * std::sin(clickPhase);
    }
    clickEnvelope *= clickDecay;
    clickPhase += clickIncrement;
    left[k] += out;
    if (right != nullptr)
      right[k] += out;
  }
  clickCount.store(0);
}

} // namespace norva::piano
