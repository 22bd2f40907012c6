// The strings no hammer struck: the port filters split the strings' forces at the board's
// crossover, the forces below it drive the board's string bank (run by the engine) and its
// motion at the ports, the forces above it excite the sympathetic strings directly. The strings
// ring into the zones, and their forces on the bridge through the board's second bank.
#pragma once

#include "piano/board/Soundboard.h"
#include "piano/engine/PortFilters.h"
#include "piano/engine/SectionBlock.h"
#include "piano/engine/SectionBuses.h"
#include "piano/model/Keyboard.h"
#include "piano/strings/SympatheticResonance.h"

#include <array>
#include <cstddef>
#include <span>

namespace norva::piano {

// The sympathetic stage of the engine. Every call but prepare runs on the audio thread.
class SympatheticStage {
public:
  // Prepares the strings for the sample rate (allocates).
  void prepare(double sampleRate);
  // Silences the strings and clears the port filters.
  void reset() noexcept;
  // Designs the port filters for the board's crossover frequency and clears them.
  void setCrossover(double crossoverHz, double sampleTime) noexcept {
    portFilters.setCrossover(crossoverHz, sampleTime);
  }

  // The strings, one per key plus the duplex segments.
  SympatheticResonance& strings() noexcept { return resonance; }
  const SympatheticResonance& strings() const noexcept { return resonance; }

  // The ports' forces below the crossover over `count` samples: the input rows of the board's
  // string bank.
  std::span<const float> lowPass(const std::array<SectionBlock, kPorts>& ports,
                                 std::size_t count) noexcept;
  // The rows the board's string bank writes the ports' motion into, for the strings to pick up.
  std::span<float> portMotion() noexcept { return rowsOf(motion); }
  // The strings' excitation over `count` samples: the ports' forces above the crossover,
  // differentiated and scaled per port by the board's high-frequency mobility, its shimmer and
  // the rate. Returned so that more may be added before `ring`.
  std::array<SectionBlock, kPorts>& excite(const std::array<SectionBlock, kPorts>& ports,
                                           const Soundboard& board, std::size_t count) noexcept;
  // The strings ring over `count` samples from the board's motion and their excitation, into the
  // zones; their forces on the bridge ring through the board's second bank into the soundboard
  // pair (for the ports in `listening`, as the string bank). True while a string rings.
  bool ring(std::size_t count, Soundboard& board, const std::array<bool, kPorts>& listening,
            SectionBuses& buses) noexcept;

private:
  SympatheticResonance resonance;
  PortFilters portFilters;
  double sampleRate = 48000.0;
  std::array<SectionBlock, kPorts> lowPassed{}; // the board's input
  std::array<SectionBlock, kPorts> motion{};    // the board's motion at the ports
  std::array<SectionBlock, kPorts> excitation{};
  std::array<SectionBlock, kPorts> forces{}; // the strings' forces on the bridge
};

} // namespace norva::piano
