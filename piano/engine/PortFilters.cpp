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
  const dsp::filters::BiquadCoefficients c = lowPassCoefficients;
  for (std::size_t p = 0; p < kPorts; ++p) {
    dsp::filters::BiquadState state = lowPassStates[p];
    for (std::size_t i = 0; i < n; ++i)
      out[p][i] = static_cast<float>(state.process(in[p][i], c));
    state.settle();
    lowPassStates[p] = state;
  }
}

void PortFilters::sympatheticDrive(const std::array<SectionBlock, kPorts>& in,
                                   const std::array<float, kPorts>& drive,
                                   std::array<SectionBlock, kPorts>& out, std::size_t n) noexcept {
  for (std::size_t p = 0; p < kPorts; ++p) {
    const float s = drive[p];
    dsp::filters::OnePoleState lp = highPassStates[p];
    float last = previous[p];
    for (std::size_t i = 0; i < n; ++i) {
      const float y = in[p][i] - lp.smooth(in[p][i], highPass);
      out[p][i] = s * (y - last);
      last = y;
    }
    highPassStates[p] = lp;
    previous[p] = last;
  }
}

} // namespace norva::piano
