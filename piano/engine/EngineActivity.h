// The engine's published activity: 571 words written by the audio thread every 20 ms of
// audio and read by the user interface without locks.
#pragma once

#include "piano/model/Keyboard.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace norva::piano {

// Word layout and lock-free access. Every word is a relaxed atomic; the last word (the pedal
// bytes) is stored last with release order, so a reader that acquires it sees the rest of
// that publication.
class EngineActivity {
public:
  static constexpr std::size_t kModeWords = 128;                      // mode levels published
  static constexpr std::size_t kKeyPeak = 0;                          // per key: peak output
  static constexpr std::size_t kSympathetic = kKeyPeak + kKeys;       // per key: string energy
  static constexpr std::size_t kDamperLift = kSympathetic + kKeys;    // per key: 1 - engagement
  static constexpr std::size_t kVelocity = kDamperLift + kKeys;       // per key: press velocity
  static constexpr std::size_t kStrikes = kVelocity + kKeys;          // per key: strikes (integers)
  static constexpr std::size_t kModeLevels = kStrikes + kKeys;        // soundboard mode levels
  static constexpr std::size_t kFramePeak = kModeLevels + kModeWords; // float
  static constexpr std::size_t kSustain = kFramePeak + 1;             // float
  static constexpr std::size_t kPedals = kSustain + 1; // byte 0 soft pedal, byte 1 sostenuto
  static constexpr std::size_t kWords = kPedals + 1;
  static_assert(kWords == 571, "the published layout is fixed");

  EngineActivity() noexcept {
    for (auto& word : words)
      word.store(0, std::memory_order_relaxed);
  }

  // Stores a float word.
  void storeFloat(std::size_t index, float value) noexcept {
    words[index].store(std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed);
  }
  // Reads a float word.
  float loadFloat(std::size_t index) const noexcept {
    return std::bit_cast<float>(words[index].load(std::memory_order_relaxed));
  }
  // Adds one to a key's strike counter.
  void countStrike(std::size_t key) noexcept {
    words[kStrikes + key].fetch_add(1, std::memory_order_relaxed);
  }
  // Strikes of a key so far.
  std::uint32_t strikes(std::size_t key) const noexcept {
    return words[kStrikes + key].load(std::memory_order_relaxed);
  }
  // Publishes the pedal bytes, last and with release order.
  void storePedals(bool softPedal, bool sostenuto) noexcept {
    words[kPedals].store((softPedal ? 1u : 0u) | (sostenuto ? 0x100u : 0u),
                         std::memory_order_release);
  }
  // True while the soft pedal is down (as of the latest publication).
  bool softPedal() const noexcept {
    return (words[kPedals].load(std::memory_order_acquire) & 1u) != 0;
  }
  // True while the sostenuto pedal is down (as of the latest publication).
  bool sostenuto() const noexcept {
    return (words[kPedals].load(std::memory_order_acquire) & 0x100u) != 0;
  }

private:
  std::array<std::atomic<std::uint32_t>, kWords> words;
};

} // namespace norva::piano
