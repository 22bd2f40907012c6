/*
 * Filters the forces at the bridge ports in two ways for each section: a biquad low-pass, and a
 * high-pass whose output is differenced and scaled per port. setCrossover designs both filters
 * from one frequency and then clears their states. lowPass and sympatheticDrive each load the
 * per-port states into four-lane vectors, run every sample and store the states back. Consecutive
 * sections therefore continue each port's recursion.
 */
#include "piano/engine/PortFilters.h"

#include "dsp/Simd.h"

namespace norva::piano {

void PortFilters::setCrossover(double crossoverHz, double sampleTime) noexcept {
  lowPassCoefficients = dsp::filters::butterworthLowPass(crossoverHz, sampleTime);
  // The high-pass keeps only a one-pole smoothing coefficient; its output is the input minus that
  // one-pole's output (see sympatheticDrive).
  highPass = dsp::filters::smoothingForCutoff(crossoverHz, sampleTime);
  // States built under the old coefficients are dropped rather than carried into the new design.
  reset();
}

void PortFilters::reset() noexcept {
  lowPassStates.fill({});
  highPassStates.fill({});
  previous.fill(0.0f);
}

void PortFilters::lowPass(const std::array<SectionBlock, kPorts>& in,
                          std::array<SectionBlock, kPorts>& out, std::size_t n) noexcept {
  // The ports side by side, four to a vector, sample by sample: the twelve recursions run in
  // the lanes, each lane taking exactly the operations of BiquadState::process.
  typedef double Double4 __attribute__((vector_size(32)));
  constexpr std::size_t kVectors = kPorts / 4;
  static_assert(kPorts % 4 == 0);
  // Adding a scalar to a zero vector broadcasts it to all four lanes.
  const dsp::filters::BiquadCoefficients c = lowPassCoefficients;
  const Double4 b0 = Double4{} + c.b0, b1 = Double4{} + c.b1, b2 = Double4{} + c.b2;
  const Double4 a1 = Double4{} + c.a1, a2 = Double4{} + c.a2;
  Double4 s1[kVectors], s2[kVectors];
  // Gathers the states: port 4v+l is lane l of vector v, so port 6 is lane 2 of vector 1.
  for (std::size_t v = 0; v < kVectors; ++v)
    for (std::size_t l = 0; l < 4; ++l) {
      s1[v][l] = lowPassStates[4 * v + l].s1;
      s2[v][l] = lowPassStates[4 * v + l].s2;
    }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t v = 0; v < kVectors; ++v) {
      const std::size_t p = 4 * v;
      const Double4 x = {in[p][i], in[p + 1][i], in[p + 2][i], in[p + 3][i]};
      // Transposed direct form II in double precision; only the output is narrowed to float.
      const Double4 y = b0 * x + s1[v];
      s1[v] = b1 * x - a1 * y + s2[v];
      s2[v] = b2 * x - a2 * y;
      for (std::size_t l = 0; l < 4; ++l)
        out[p + l][i] = static_cast<float>(y[l]);
    }
  // Stores the lanes back so that the next section resumes each port's recursion where this one
  // stopped.
  for (std::size_t v = 0; v < kVectors; ++v)
    for (std::size_t l = 0; l < 4; ++l) {
      dsp::filters::BiquadState& state = lowPassStates[4 * v + l];
      state.s1 = s1[v][l];
      state.s2 = s2[v][l];
      state.settle();
    }
}

void PortFilters::sympatheticDrive(const std::array<SectionBlock, kPorts>& in,
                                   const std::array<float, kPorts>& drive,
                                   std::array<SectionBlock, kPorts>& out, std::size_t n) noexcept {
  // The ports side by side, four to a vector, as the low-pass: each lane takes exactly the
  // operations of OnePoleState::smooth, the difference and the scaling of its port.
  constexpr std::size_t kVectors = kPorts / 4;
  static_assert(kPorts % 4 == 0);
  const dsp::Float4 c = dsp::Float4{} + highPass;
  dsp::Float4 lp[kVectors], last[kVectors], gain[kVectors];
  for (std::size_t v = 0; v < kVectors; ++v)
    for (std::size_t l = 0; l < 4; ++l) {
      lp[v][l] = highPassStates[4 * v + l].s;
      last[v][l] = previous[4 * v + l];
      gain[v][l] = drive[4 * v + l];
    }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t v = 0; v < kVectors; ++v) {
      const std::size_t p = 4 * v;
      const dsp::Float4 x = {in[p][i], in[p + 1][i], in[p + 2][i], in[p + 3][i]};
      // One-pole smoothing toward x; subtracting its output from x gives the high-passed force.
      lp[v] = lp[v] + c * (x - lp[v]);
      const dsp::Float4 y = x - lp[v];
      // First difference against the previous sample's high-pass output, times the port's gain.
      // For example, y of 0.1 then 0.3 with a gain of 2 gives 0.4.
      const dsp::Float4 z = gain[v] * (y - last[v]);
      last[v] = y;
      for (std::size_t l = 0; l < 4; ++l)
        out[p + l][i] = z[l];
    }
  // The smoothing state and the last output are kept across sections, so the difference at the
  // first sample of a section uses the last sample of the section before.
  for (std::size_t v = 0; v < kVectors; ++v)
    for (std::size_t l = 0; l < 4; ++l) {
      highPassStates[4 * v + l].s = lp[v][l];
      previous[4 * v + l] = last[v][l];
    }
}

} // namespace norva::piano
