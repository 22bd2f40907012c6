// A small bank of damped resonators struck by shaped, rough force pulses: one part of the
// piano action (keybed, lever, frame or hammer) that rings when something knocks on it.
#pragma once

#include "dsp/Random.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norva::piano {

// The deterministic random functions of the action noises.
namespace action {

// 32-bit integer hash (two multiply-xorshift rounds) for per-key and per-mode variation.
constexpr std::uint32_t hash32(std::uint32_t x) noexcept {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// hash32 mapped to [0, 1).
constexpr double hashUnit(std::uint32_t x) noexcept {
  return static_cast<double>(hash32(x)) * 0x1p-32;
}

} // namespace action

// Up to 32 complex one-pole resonators (modes) spread over a frequency band and excited by up
// to 64 overlapping contacts. Each contact is the first difference of a raised-cosine force
// pulse with per-sample multiplicative noise, weighted per mode by where it strikes and by
// optional resonance peaks. Silent and free once its latest contact has rung out.
class ActionResonator {
public:
  // Most modes per resonator.
  static constexpr std::size_t kMaxModes = 32;
  // Most contacts sounding at once.
  static constexpr std::size_t kMaxSlots = 64;
  // Longest delay or pulse length accepted, in samples (keeps every sample count in an int).
  static constexpr int kMaxSamples = 1 << 26;

  // One (Hz, dB) point of a spectral envelope.
  using Breakpoint = std::array<double, 2>;

  // How a resonator's modes are laid out.
  struct Design {
    std::size_t modeCount = 0;            // modes, clamped to 2..32
    double lowHz = 0.0;                   // frequency of the lowest mode
    double highHz = 0.0;                  // frequency of the highest mode
    double lowT60 = 0.0;                  // 60 dB decay time at the low end, seconds
    double highT60 = 0.0;                 // 60 dB decay time at the high end, seconds
    const Breakpoint* spectrum = nullptr; // level envelope, sorted by frequency
    std::size_t spectrumSize = 0;         // points in `spectrum`
    int seed = 0;                         // seed of the per-mode jitter
  };

  // One knock on the resonator.
  struct Contact {
    float amplitude = 0.0f;            // total force of the pulse (<= 0: ignored)
    double duration = 0.0;             // pulse length, seconds (at least 4 samples)
    double delay = 0.0;                // wait before the pulse starts, seconds
    float roughness = 0.0f;            // depth of the multiplicative noise
    float position = 0.0f;             // where it strikes, 0..1 across the keyboard
    std::array<float, 3> resonances{}; // emphasised frequencies in Hz (0 = none)
    int seed = 0;                      // seed of the pulse noise and mode gains
  };

  // The per-mode factors of a contact's weights that follow from where it strikes and from its
  // resonances alone, not from its seed: computed once for contacts that repeat (a key's).
  struct Imprint {
    alignas(32) std::array<double, kMaxModes> shape{};    // mode shape at the position * level
    alignas(32) std::array<double, kMaxModes> emphasis{}; // resonance emphasis (1 without)
  };

  // One contact being played out.
  struct Slot {
    bool active = false;
    int delay = 0;                   // samples still to wait
    int length = 0;                  // pulse length in samples
    int progress = 0;                // samples of the pulse played
    float amplitudePerSample = 0.0f; // amplitude / length
    float previous = 0.0f;           // last pulse value (the excitation is its difference)
    float noiseDepth = 0.0f;         // roughness * sqrt(the length at 48 kHz)
    std::uint32_t noiseState = 1;    // xorshift state of the pulse noise
    int noiseDraws = 0;              // noise values drawn so far
    float noiseValue = 0.0f;         // the last value drawn
    double noiseStep = 1.0;          // noise draws per sample: 48 kHz / the rate
    alignas(32) std::array<float, kMaxModes> weights{}; // per-mode excitation weight
  };

  // Lays out the modes for `sampleRate` and silences the resonator. Throws
  // std::invalid_argument for a non-positive rate, band or decay time.
  void prepare(double sampleRate, const Design& design);
  // Silence: mode states and contact slots cleared, nothing left to produce.
  void reset() noexcept;
  // Schedules one contact (ignored when its amplitude is not positive).
  void strike(const Contact& contact) noexcept;
  // Schedules one contact whose imprint is given: the same as strike(contact) when `imprint`
  // is what makeImprint gives for the contact's position and resonances.
  void strike(const Contact& contact, const Imprint& imprint) noexcept;
  // The imprint of contacts at `position` with `resonances` (as in Contact) on these modes.
  void makeImprint(Imprint& imprint, float position,
                   const std::array<float, 3>& resonances) const noexcept;
  // True while a contact or its ring-out is still to be produced.
  bool isActive() const noexcept { return remaining > 0; }
  // Adds gain * the output into both spans, over the shorter of the two.
  void process(std::span<float> left, std::span<float> right, float gain) noexcept;

  // The spectral envelope of `design` at `hz`, in dB: linear in dB over log frequency, held
  // at the end values (0 dB without points).
  static double spectrumDb(const Design& design, double hz) noexcept;

  // Modes in use.
  std::size_t size() const noexcept { return count; }
  // Frequency of mode j, Hz.
  float frequency(std::size_t j) const noexcept { return frequencies[j]; }
  // Level of mode j from the spectral envelope (linear).
  float level(std::size_t j) const noexcept { return levels[j]; }
  // Per-sample pole of mode j (real part).
  float poleReal(std::size_t j) const noexcept { return poleRe[j]; }
  // Per-sample pole of mode j (imaginary part).
  float poleImag(std::size_t j) const noexcept { return poleIm[j]; }
  // Output gains of mode j to the left and right channels.
  float leftGain(std::size_t j) const noexcept { return gainLeft[j]; }
  // See leftGain.
  float rightGain(std::size_t j) const noexcept { return gainRight[j]; }
  // Contact slot i (0..63).
  const Slot& slot(std::size_t i) const noexcept { return slots[i]; }
  // Contacts scheduled or sounding.
  int activeSlotCount() const noexcept { return activeSlots; }
  // Samples of output still to produce.
  int remainingSamples() const noexcept { return remaining; }
  // Ring-out time added after every contact, samples.
  int tailSamples() const noexcept { return tail; }

private:
  // Samples rendered per pass over the modes.
  static constexpr std::size_t kChunk = 64;

  void excite(std::size_t samples) noexcept;

  double sampleRate = 48000.0;
  std::size_t count = 0;
  std::size_t padded = 0;
  alignas(32) std::array<float, kMaxModes> frequencies{};
  alignas(32) std::array<float, kMaxModes> levels{};
  alignas(32) std::array<float, kMaxModes> wavenumbers{};
  alignas(32) std::array<float, kMaxModes> phases{};
  alignas(32) std::array<float, kMaxModes> poleRe{};
  alignas(32) std::array<float, kMaxModes> poleIm{};
  alignas(32) std::array<float, kMaxModes> gainLeft{};
  alignas(32) std::array<float, kMaxModes> gainRight{};
  alignas(32) std::array<float, kMaxModes> stateRe{};
  alignas(32) std::array<float, kMaxModes> stateIm{};
  // Excitation of every mode for each sample of the current chunk.
  alignas(32) std::array<float, kChunk * kMaxModes> excitation{};
  // One contact's excitation steps over a chunk.
  alignas(32) std::array<float, kChunk> steps{};
  // The excitation row of a sample without contacts.
  alignas(32) std::array<float, kMaxModes> silence{};
  // The left and right output lanes of a chunk (8 per sample).
  alignas(32) std::array<float, 2 * kChunk * 8> lanes{};
  // The imprint of a contact that brings none.
  Imprint scratchImprint;
  std::array<Slot, kMaxSlots> slots{};
  int activeSlots = 0;
  std::size_t slotEnd = 0; // one past the highest slot that may be active
  int remaining = 0;
  int tail = 0;
  std::size_t clock = 0; // samples rendered, modulo kChunk
};

} // namespace norva::piano
