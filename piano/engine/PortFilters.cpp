#include "piano/engine/PortFilters.h"

namespace norva::piano {

void PortFilters::setCrossover(double crossoverHz, double sampleTime) noexcept {
  lowPassCoefficients = dsp::filters::butterworthLowPass(crossoverHz, sampleTime);
  highPass = dsp::filters::smoothingForCutoff(crossoverHz, sampleTime);
  reset();
}

void PortFilters::reset() noexcept {
  lowPassStates.fill({});
  highPassStates.fill({});
  previous.fill(0.0f);
}

void PortFilters::lowPass(const std::array<SectionBlock, kPorts>& in,
                          std::array<SectionBlock, kPorts>& out, std::size_t n) noexcept {
  // The ports side by side, sample by sample: twelve independent recursions overlap instead
  // of each waiting for its own previous sample (each port's arithmetic is unchanged).
  const dsp::filters::BiquadCoefficients c = lowPassCoefficients;
  std::array<dsp::filters::BiquadState, kPorts> states = lowPassStates;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t p = 0; p < kPorts; ++p)
      out[p][i] = static_cast<float>(states[p].process(in[p][i], c));
  for (dsp::filters::BiquadState& state : states)
    state.settle();
  lowPassStates = states;
}

void PortFilters::sympatheticDrive(const std::array<SectionBlock, kPorts>& in,
                                   const std::array<float, kPorts>& drive,
                                   std::array<SectionBlock, kPorts>& out, std::size_t n) noexcept {
  // The ports side by side, as the low-pass.
  std::array<dsp::filters::OnePoleState, kPorts> lp = highPassStates;
  std::array<float, kPorts> last = previous;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t p = 0; p < kPorts; ++p) {
      const float y = in[p][i] - lp[p].smooth(in[p][i], highPass);
      out[p][i] = drive[p] * (y - last[p]);
      last[p] = y;
    }
  highPassStates = lp;
  previous = last;
}

} // namespace norva::piano
