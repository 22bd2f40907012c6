// The two filters on the forces the strings put into the soundboard's bridge ports: a
// Butterworth low-pass at the board's crossover in front of the modal soundboard, and the
// high-pass above the crossover whose differentiated output drives the sympathetic strings.
#pragma once

#include "dsp/filters/Biquad.h"
#include "dsp/filters/OnePole.h"
#include "piano/engine/SectionBlock.h"
#include "piano/model/Keyboard.h"

#include <array>
#include <cstddef>

namespace norva::piano {

// Port filters of the engine. Every call runs on the audio thread.
class PortFilters {
public:
  // Designs both filters for the board's crossover frequency and clears them.
  void setCrossover(double crossoverHz, double sampleTime) noexcept;
  // Clears every state.
  void reset() noexcept;
  // Low-passes the first `count` samples of every port into `out`.
  void lowPass(const std::array<SectionBlock, kPorts>& in, std::array<SectionBlock, kPorts>& out,
               std::size_t count) noexcept;
  // The sympathetic strings' excitation: the force above the crossover, differentiated and
  // scaled per port by `drive` (the board's high-frequency mobility times the shimmer and the
  // rate), written into `out`.
  void sympatheticDrive(const std::array<SectionBlock, kPorts>& in,
                        const std::array<float, kPorts>& drive,
                        std::array<SectionBlock, kPorts>& out, std::size_t count) noexcept;

private:
  dsp::filters::BiquadCoefficients lowPassCoefficients{};
  std::array<dsp::filters::BiquadState, kPorts> lowPassStates{};
  float highPass = 0.0f; // smoothing coefficient of the high-pass's low-pass
  std::array<dsp::filters::OnePoleState, kPorts> highPassStates{};
  std::array<float, kPorts> previous{}; // last high-pass output, for the difference
};

} // namespace norva::piano
