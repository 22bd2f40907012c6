#include "piano/processor/KeyTuner.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

namespace {

// The MIDI Tuning Standard's bytes: universal system exclusive (non-real-time 7E, real-time
// 7F), sub-ID 08, and its message kinds.
constexpr std::uint8_t kNonRealTime = 0x7E;
constexpr std::uint8_t kRealTime = 0x7F;
constexpr std::uint8_t kTuningStandard = 0x08;
constexpr std::uint8_t kBulkDump = 0x01;
constexpr std::uint8_t kSingleNote = 0x02;
constexpr std::uint8_t kSingleNoteBank = 0x07;
// A bulk dump: F0 7E dev 08 01 program, 16 name bytes, 128 x 3 data bytes, checksum, F7.
constexpr std::size_t kBulkDumpBytes = 6 + 16 + 128 * 3 + 2;

} // namespace

KeyTuner::KeyTuner() noexcept : keys(equalFrequencies()) {
  midiTuning.fill(0.0);
}

void KeyTuner::setScale(const ScalaScale* newScale) noexcept {
  const unsigned s = sequence.load(std::memory_order_relaxed);
  sequence.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  slotActive.store(newScale != nullptr, std::memory_order_relaxed);
  if (newScale != nullptr) {
    for (std::size_t i = 0; i < slotCents.size(); ++i)
      slotCents[i].store(newScale->centsFromReference[i], std::memory_order_relaxed);
    slotReferenceNote.store(newScale->referenceNote, std::memory_order_relaxed);
    slotReferenceFrequency.store(newScale->referenceFrequency, std::memory_order_relaxed);
  }
  sequence.store(s + 2, std::memory_order_release);
}

bool KeyTuner::takeScale() noexcept {
  const unsigned before = sequence.load(std::memory_order_acquire);
  if (before == seen || (before & 1u) != 0)
    return false;
  Scale taken;
  taken.active = slotActive.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < slotCents.size(); ++i)
    taken.mapping.centsFromReference[i] = slotCents[i].load(std::memory_order_relaxed);
  taken.mapping.referenceNote = slotReferenceNote.load(std::memory_order_relaxed);
  taken.mapping.referenceFrequency = slotReferenceFrequency.load(std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_acquire);
  if (sequence.load(std::memory_order_relaxed) != before)
    return false; // written meanwhile: taken at the next update
  seen = before;
  scale = taken;
  return true;
}

void KeyTuner::setMidiTuning(int note, int semitone, int fractionHigh, int fractionLow) noexcept {
  // 7F 7F 7F: no change of this note.
  if (semitone == 0x7F && fractionHigh == 0x7F && fractionLow == 0x7F)
    return;
  const double fraction = static_cast<double>((fractionHigh << 7) | fractionLow) / 16384.0;
  midiTuning[static_cast<std::size_t>(note)] =
      440.0 * std::pow(2.0, (static_cast<double>(semitone) + fraction - 69.0) / 12.0);
  midiTuned = true;
  changed = true;
}

bool KeyTuner::handleSysEx(std::span<const std::uint8_t> m) noexcept {
  // F0 kind device 08 message ... F7, every byte between F0 and F7 a data byte.
  if (m.size() < 6 || m.front() != 0xF0 || m.back() != 0xF7 || m[3] != kTuningStandard)
    return false;
  for (std::size_t i = 1; i + 1 < m.size(); ++i)
    if (m[i] > 0x7F)
      return false;
  const std::uint8_t kind = m[1], message = m[4];
  bool retuned = false;
  const auto noteChanges = [&](std::size_t countAt) {
    // count, then count x (note, semitone, fraction high, fraction low).
    if (m.size() <= countAt + 1)
      return;
    const std::size_t count = m[countAt];
    if (m.size() != countAt + 1 + 4 * count + 1)
      return;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = countAt + 1 + 4 * i;
      setMidiTuning(m[at], m[at + 1], m[at + 2], m[at + 3]);
    }
    retuned = count > 0;
  };
  if (kind == kRealTime && message == kSingleNote) {
    noteChanges(6); // F0 7F dev 08 02 program count ...
  } else if ((kind == kRealTime || kind == kNonRealTime) && message == kSingleNoteBank) {
    noteChanges(7); // F0 7x dev 08 07 bank program count ...
  } else if (kind == kNonRealTime && message == kBulkDump && m.size() == kBulkDumpBytes) {
    // The checksum is not checked: senders differ in what they sum, and every data byte has
    // been checked to be one.
    for (int note = 0; note < 128; ++note) {
      const std::size_t at = 22 + 3 * static_cast<std::size_t>(note);
      setMidiTuning(note, m[at], m[at + 1], m[at + 2]);
    }
    retuned = true;
  }
  return retuned;
}

void KeyTuner::clearMidiTuning() noexcept {
  if (!midiTuned)
    return;
  midiTuning.fill(0.0);
  midiTuned = false;
  changed = true;
}

bool KeyTuner::update(const TuningChoice& choice, ModelKind model,
                      double inharmonicityFactor) noexcept {
  if (takeScale())
    changed = true;
  const bool stretched = choice.stretch == Stretch::aural;
  if (!changed && choice == lastChoice &&
      (!stretched || (model == lastModel && inharmonicityFactor == lastFactor)))
    return false;
  changed = false;
  lastChoice = choice;
  lastModel = model;
  lastFactor = inharmonicityFactor;

  const double pitch = choice.concertPitch;
  KeyValues offsets = temperedOffsets(choice.temperament, choice.key);
  if (scale.active)
    offsets = scaleOffsets(scale.mapping, pitch, offsets);
  if (stretched) {
    if (!stretchKnown || model != stretchModel || inharmonicityFactor != stretchFactor ||
        pitch != stretchPitch) {
      stretch = auralStretch(scaleDesign(model), inharmonicityFactor, pitch);
      stretchKnown = true;
      stretchModel = model;
      stretchFactor = inharmonicityFactor;
      stretchPitch = pitch;
    }
    for (std::size_t k = 0; k < kKeys; ++k)
      offsets[k] += stretch[k];
  }
  KeyValues tuned = keyFrequencies(pitch, offsets);
  if (midiTuned) {
    // A note the MIDI Tuning Standard retuned sounds at its frequency, as near as the string
    // allows (an octave from its equal-tempered place).
    const KeyValues equal = equalFrequencies();
    for (std::size_t k = 0; k < kKeys; ++k)
      if (const double f = midiTuning[static_cast<std::size_t>(noteOfKey(k))]; f > 0.0)
        tuned[k] = std::clamp(f, 0.5 * equal[k], 2.0 * equal[k]);
  }
  if (tuned == keys)
    return false;
  keys = tuned;
  return true;
}

} // namespace norva::piano
