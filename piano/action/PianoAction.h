// The mechanical noises of the keyboard and the pedals.
#pragma once

#include "piano/action/ActionResonator.h"
#include "piano/model/Keyboard.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace norva::piano {

namespace action {

using Breakpoint = ActionResonator::Breakpoint;

// Keybed and key frame: a dull thump, strongest around 250..500 Hz.
inline constexpr std::array<Breakpoint, 7> keybedSpectrum{{{60.0, -12.0},
                                                           {90.0, -8.0},
                                                           {140.0, -8.0},
                                                           {250.0, -4.0},
                                                           {500.0, -3.0},
                                                           {900.0, -5.0},
                                                           {1300.0, -9.0}}};
// Wippen and repetition lever: a wooden click around 500 Hz.
inline constexpr std::array<Breakpoint, 4> leverSpectrum{
    {{250.0, -3.0}, {500.0, 0.0}, {1200.0, -3.0}, {3200.0, -12.0}}};
// Key frame, rails and pedal trapwork: low, falling off above 500 Hz.
inline constexpr std::array<Breakpoint, 4> frameSpectrum{
    {{200.0, 0.0}, {500.0, -4.0}, {1200.0, -12.0}, {2500.0, -10.0}}};
// Hammer shank and butt: a short knock around 450 Hz.
inline constexpr std::array<Breakpoint, 4> hammerSpectrum{
    {{200.0, -3.0}, {450.0, 0.0}, {1500.0, -5.0}, {4000.0, -14.0}}};

// Mode layouts of the four resonators (modes, band, decay times, spectrum, seed).
inline constexpr ActionResonator::Design keybedDesign{
    30, 62.0, 1300.0, 0.42, 0.2, keybedSpectrum.data(), keybedSpectrum.size(), 11};
// See keybedDesign.
inline constexpr ActionResonator::Design leverDesign{
    32, 260.0, 3200.0, 0.09, 0.035, leverSpectrum.data(), leverSpectrum.size(), 23};
// See keybedDesign.
inline constexpr ActionResonator::Design frameDesign{
    24, 210.0, 2600.0, 0.16, 0.06, frameSpectrum.data(), frameSpectrum.size(), 37};
// See keybedDesign.
inline constexpr ActionResonator::Design hammerDesign{
    28, 220.0, 4200.0, 0.07, 0.025, hammerSpectrum.data(), hammerSpectrum.size(), 41};

// Output gains of the four resonators in the mix.
inline constexpr float keybedGain = 0.15f;
// See keybedGain.
inline constexpr float leverGain = 0.5f;
// See keybedGain.
inline constexpr float frameGain = 0.5f;
// See keybedGain.
inline constexpr float hammerGain = 0.3f;

} // namespace action

// Synthesises key, damper and pedal noises as contacts on four resonators (keybed, lever,
// frame, hammer). Every variation comes from fixed seeds, so the same calls always give the
// same sound. The levels passed in already hold the user's setting and the board's levels.
class PianoAction {
public:
  // Initial random state; `reset` does not restore it.
  static constexpr std::uint32_t kSeed = 0x51ED270Bu;

  // The fixed mechanical character of one key, varied slightly from key to key.
  struct KeyRecord {
    float position = 0.0f;                   // 0..1 across the keyboard
    double contactLevel = 0.0;               // loudness of the hammer contacts
    double speedRatio = 0.0;                 // key speed / hammer speed
    double earlyDistance = 0.0;              // key travel before the lever moves, m
    double lateDistance = 0.0;               // lever travel to its knock, m
    double dipDistance = 0.0;                // key dip to the keybed, m
    double durationScale = 1.0;              // scales the contact durations
    double knockScale = 1.0;                 // scales the knock amplitudes
    std::array<float, 3> leverResonances{};  // emphasised lever frequencies, Hz
    std::array<float, 3> hammerResonances{}; // emphasised hammer frequencies, Hz
  };

  // A key's contacts on each resonator: where they strike and what they emphasise are the
  // key's own, so their imprints are tabled once per key.
  struct KeyImprints {
    ActionResonator::Imprint keybed, lever, frame, hammer;
  };

  // Prepares the four resonators, computes the per-key records and tables the keys' imprints;
  // leaves all silent.
  void prepare(double sampleRate);
  // Silences the four resonators (the random state runs on).
  void reset() noexcept;
  // A key going down with the hammer at `hammerSpeed` m/s: seven contacts (none before
  // prepare).
  void keyDown(std::size_t k, float hammerSpeed, float level) noexcept;
  // A key coming up at release `velocity` 0..1: thirteen contacts, fourteen when the damper
  // lands on its strings (none before prepare).
  void keyUp(std::size_t k, float velocity, float level, bool damperLands) noexcept;
  // The sustain pedal pressed (`pedal` is its new position, not used by the sound).
  void pedalDown(float level, float pedal) noexcept;
  // The sustain pedal released.
  void pedalUp(float level) noexcept;
  // True while any resonator still sounds.
  bool isActive() const noexcept;
  // Adds the four resonators into the spans with their output gains.
  void process(std::span<float> left, std::span<float> right) noexcept;

  // Advances the random state (xorshift32) and returns it scaled to [0, 1).
  double chance() noexcept;
  // 1 + amount * a uniform value in [-1, 1).
  double around(double amount) noexcept;
  // (t1, t2) for key k (clamped to 87) at hammer speed (at least 0.2 m/s): when the lever
  // knock follows the stroke and when the key reaches the keybed, seconds.
  std::pair<double, double> strikeTimes(std::size_t k, double hammerSpeed) const noexcept;

  // The record of key k (0..87).
  const KeyRecord& key(std::size_t k) const noexcept { return keys[k]; }
  // The tabled imprints of key k (0..87; prepared).
  const KeyImprints& imprints(std::size_t k) const noexcept { return keyImprints[k]; }
  // The keybed resonator.
  const ActionResonator& keybed() const noexcept { return keybedBank; }
  // The lever resonator.
  const ActionResonator& lever() const noexcept { return leverBank; }
  // The frame resonator.
  const ActionResonator& frame() const noexcept { return frameBank; }
  // The hammer resonator.
  const ActionResonator& hammer() const noexcept { return hammerBank; }
  // The current random state.
  std::uint32_t randomState() const noexcept { return state; }

private:
  // Steps the random state once with the linear-congruential generator and returns it.
  int nextSeed() noexcept;
  // A contact with a fresh seed, without resonances.
  ActionResonator::Contact contact(double amplitude, double duration, double delay, float roughness,
                                   float position) noexcept;
  // Strikes `bank` with a fresh seed.
  void hit(ActionResonator& bank, double amplitude, double duration, double delay, float roughness,
           float position, const std::array<float, 3>& resonances) noexcept;
  // Strikes `bank` with a fresh seed where a key strikes it, with the key's tabled imprint
  // (which holds the key's resonances).
  void hit(ActionResonator& bank, const ActionResonator::Imprint& imprint, double amplitude,
           double duration, double delay, float roughness, float position) noexcept;

  std::array<KeyRecord, kKeys> keys{};
  std::vector<KeyImprints> keyImprints; // kKeys, filled at prepare
  ActionResonator keybedBank, leverBank, frameBank, hammerBank;
  std::uint32_t state = kSeed;
};

} // namespace norva::piano
