// The strings that are not being played: they pick up the soundboard's motion at their
// bridge ports, ring, and feed their own bridge force back; plus the treble duplex scale.
#pragma once

#include "dsp/AlignedBuffer.h"
#include "piano/board/BoardData.h"
#include "piano/model/Keyboard.h"
#include "piano/model/PianoModel.h"

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norva::piano {

// 88 key strings of 16 partials each and 10 duplex records of 16 segment modes.
class SympatheticResonance {
public:
  // Modes per string and duplex records (ports, zones, keys and the longest block,
  // kMaxSection, are those of the keyboard).
  static constexpr std::size_t kModes = 16;
  static constexpr std::size_t kDuplex = 10;

  // Strings: the 88 keys, then the duplex records.
  static constexpr std::size_t kStrings = kKeys + kDuplex;

  // One resonating string (or duplex record); its per-mode values are in the mode table.
  struct Key {
    std::array<double, kModes> decay{};        // 1/s without damper
    std::array<double, kModes> phaseStep{};    // w * sampleTime
    std::array<double, kModes> cosStep{};      // cos(phaseStep), for the damper's poles
    std::array<double, kModes> sinStep{};      // sin(phaseStep)
    std::array<double, kModes> damperWeight{}; // damper efficiency per partial
    std::array<int, 2> ports{};                // the key's two soundboard ports
    float portFraction = 0.0f;                 // share of the second port
    int listeningPort = 0;                     // the port whose motion drives the string
    int zone = 0;                              // the zone it radiates into
    double damperDecay = 0.0;                  // 1/s of a fully engaged damper
    double damperEngagement = 1.0;             // 0 (off) .. 1 (on)
    bool hasDamper = false;
    bool struck = false;
    bool active = false;       // holds energy
    std::uint8_t liveGroups{}; // bit g: group g of 8 modes has a partial (the others stay 0)
  };

  // The per-mode values of every string, kModes per string in string order.
  struct alignas(32) ModeTable {
    static constexpr std::size_t kSize = kStrings * kModes;
    std::array<float, kSize> poleRe{}, poleIm{};
    std::array<float, kSize> stateRe{}, stateIm{};
    std::array<float, kSize> lowInput{};   // weight of the low-band port motion
    std::array<float, kSize> highInput{};  // weight of the high-band excitation
    std::array<float, kSize> radiation{};  // bridge-force weight (zone output, energy)
    std::array<float, kSize> portWeight{}; // bridge-force weight fed back to the port
  };

  // The per-mode weights of one string (for inspection).
  struct ModeWeights {
    std::span<const float> lowInput, highInput, radiation, portWeight;
  };

  // Allocates the accumulators and silences every string.
  void prepare(double sampleRate);
  // Silences every string.
  void reset() noexcept;
  // Builds key k's string from its note design and the board. A new string starts silent;
  // with `keepVibration` (a revoiced string) every partial that still sounds keeps its
  // vibration.
  void setNote(int k, const NoteParameters& note, const Voicing& voicing, const BoardData& board,
               std::span<const std::complex<float>> bridgeCoupling,
               bool keepVibration = false) noexcept;
  // Builds the 10 duplex records from the 88 note designs (silent).
  void setDuplex(std::span<const NoteParameters> notes, const BoardData& board) noexcept;
  // A struck key's string is played by the key itself and not excited here.
  void setStruck(int k, bool struck) noexcept;
  // Damper engagement of key k's string. Changes below 0.005 are gathered unless the damper
  // has `settled` at the end of its travel, which is always applied exactly.
  void setDamperEngagement(int k, double engagement, bool settled = false) noexcept;
  // Overall coupling to the soundboard (negative values count as 0).
  void setCoupling(float value) noexcept { coupling = std::max(value, 0.0f); }

  // One section: strings pick up portMotion (low band) and highBand (12 rows of 256 each);
  // portForce (12 rows of 256) is written, zones (4 rows of 256) are added into. Returns
  // whether any string was rendered; blocks shorter than their rows render nothing.
  bool render(bool excite, std::span<const float> portMotion, std::span<const float> highBand,
              std::size_t count, std::span<float> portForce, std::span<float> zones) noexcept;
  // Ports whose motion some free string needs.
  const std::array<bool, kPorts>& listeningPorts() noexcept;
  // Vibration energy of key k's string.
  float energyOf(int k) const noexcept;
  // True while any key string or duplex segment holds energy.
  bool isRinging() const noexcept;
  // Number of key strings that hold energy.
  int countActiveKeys() const noexcept;
  // A key string (for inspection).
  const Key& key(int k) const noexcept { return strings[static_cast<std::size_t>(k)]; }
  // A duplex record (for inspection).
  const Key& duplexRecord(int i) const noexcept {
    return strings[kKeys + static_cast<std::size_t>(i)];
  }
  // The mode weights of a string: key 0..87, then the duplex records.
  ModeWeights weights(std::size_t string) const noexcept;

private:
  // Strings rung in one pass of the kernel at most.
  static constexpr std::size_t kMaxRun = 8;

  void applyDecay(std::size_t s) noexcept;
  void turnSteps(std::size_t s) noexcept;
  void assignOutputs(Key& key, const BoardData& board, int k) noexcept;
  void clearState(std::size_t s) noexcept;
  void clearWeights(std::size_t s) noexcept;
  void findLiveGroups(std::size_t s) noexcept;
  float groupEnergy(std::size_t offset) const noexcept;
  float stringEnergy(std::size_t s) const noexcept;
  void renderRun(const std::size_t* run, const bool* excited, std::size_t runLength,
                 const float* portMotion, const float* highBand, std::size_t count) noexcept;
  bool isFree(const Key& key) const noexcept;

  // Groups of 8 modes per string.
  static constexpr std::size_t kGroupsPerString = kModes / 8;

  std::array<Key, kStrings> strings;
  ModeTable modes;
  // Per group (string s's group g at s * kGroupsPerString + g), for letting quiet groups be:
  // the weighted energy one unit of summed drive magnitude on each signal can bring into the
  // group at most; the logarithm of its largest pole radius; the weighted amplitude of its
  // state after it was last rung; and how far (in weighted amplitude) its state may be from
  // the one that ringing it all along would have given.
  std::array<float, kStrings * kGroupsPerString> reachLow{}, reachHigh{};
  std::array<float, kStrings * kGroupsPerString> logRadius{};
  std::array<float, kStrings * kGroupsPerString> held{}, doubt{};
  // 12 port and 4 zone accumulators of 256 samples x 8 lanes.
  dsp::AlignedBuffer<float> accumulators;
  // Per string, the two driving signals (low band, high band) of the section: 2 rows of 256.
  dsp::AlignedBuffer<float> driveRows;
  std::array<bool, kPorts + kZones> used{};
  std::array<bool, kPorts> listening{};
  // The sums of the magnitudes of each port's two driving signals over the section.
  std::array<float, kPorts> portLow{}, portHigh{};
  double sampleTime = 1.0 / 48000.0;
  float coupling = 0.0f;
};

} // namespace norva::piano
