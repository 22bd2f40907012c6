// What every key is tuned to: the tuning parameters, a Scala scale handed over from the message
// thread, and the MIDI Tuning Standard's messages, gathered into one frequency per key.
#pragma once

#include "piano/model/ModelKind.h"
#include "piano/model/ScalaScale.h"
#include "piano/model/Tuning.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

namespace norva::piano {

// The keys' tuning. setScale runs on the message thread; everything else on the audio thread,
// without allocating, locking or waiting.
class KeyTuner {
public:
  KeyTuner() noexcept;

  // Message thread: hands a scale to the audio thread (null: no scale). It is taken at the
  // next update; a scale written while the audio thread reads is taken at the one after.
  void setScale(const ScalaScale* scale) noexcept;

  // Audio thread: reads a MIDI Tuning Standard message (the whole system exclusive message,
  // F0 .. F7): a single-note tuning change (real-time, with or without a bank) or a bulk tuning
  // dump. True when it was one and retuned a key; anything else is left alone.
  bool handleSysEx(std::span<const std::uint8_t> message) noexcept;
  // Audio thread: forgets the keys retuned by MIDI Tuning Standard messages.
  void clearMidiTuning() noexcept;

  // Audio thread: works out the keys' frequencies for the choice, the model and the voicing's
  // inharmonicity factor (which the aural stretch depends on), and the scale and the MIDI
  // tunings. True when they changed since the last call.
  bool update(const TuningChoice& choice, ModelKind model, double inharmonicityFactor) noexcept;
  // The keys' frequencies of the last update (equal temperament at 440 Hz before the first).
  const KeyValues& frequencies() const noexcept { return keys; }

private:
  // The scale as the audio thread keeps it.
  struct Scale {
    bool active = false;
    KeyMapping mapping;
  };
  bool takeScale() noexcept;
  void setMidiTuning(int note, int semitone, int fractionHigh, int fractionLow) noexcept;

  // The hand-over slot: a sequence lock written by the message thread alone.
  std::atomic<unsigned> sequence{0};
  std::atomic<bool> slotActive{false};
  std::array<std::atomic<double>, 128> slotCents{};
  std::atomic<int> slotReferenceNote{69};
  std::atomic<double> slotReferenceFrequency{0.0};

  // The audio thread's own state.
  unsigned seen = 0;
  Scale scale;
  std::array<double, 128> midiTuning{}; // Hz per MIDI note, 0 where none was sent
  bool midiTuned = false;
  bool changed = true; // something besides the choice changed since the last update
  TuningChoice lastChoice;
  ModelKind lastModel = ModelKind::smallGrand;
  double lastFactor = 1.0;
  bool stretchKnown = false;
  KeyValues stretch{};
  ModelKind stretchModel = ModelKind::smallGrand;
  double stretchFactor = 1.0, stretchPitch = 440.0;
  KeyValues keys;
};

} // namespace norva::piano
