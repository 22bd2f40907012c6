#include "piano/engine/DirectPath.h"

#include "dsp/MathConstants.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

namespace {

using dsp::pi;

// Corner of the high-pass that keeps sub-audio motion out of the direct sound, Hz (at most
// 0.49 of the rate).
constexpr double kHighPassHz = 20.0;
// Distance attenuation across the keyboard: 1 / (1 + k a^2) for a key a keyboard-widths
// away from the listening position.
constexpr double kDistanceFalloff = 1.5;

} // namespace

void DirectPath::prepare(double sampleRate) noexcept {
  highPass = dsp::filters::onePoleGain(std::min(0.49 * sampleRate, kHighPassHz), sampleRate);
  filters.fill({});
}

void DirectPath::setImage(float width, float position) noexcept {
  for (std::size_t k = 0; k < kKeys; ++k) {
    const double a = static_cast<double>(k) / static_cast<double>(kKeys - 1) - position;
    // Constant-power pan over the width; beyond it the key sits at one side.
    const double b = 2.0 * width * a;
    double left = 0.0, right = 0.0;
    if (b < -1.0) {
      left = 1.0;
    } else if (b > 1.0) {
      left = std::cos(pi / 2.0);
      right = 1.0;
    } else {
      const double theta = (b + 1.0) * pi / 4.0;
      left = std::cos(theta);
      right = std::sin(theta);
    }
    const double d = 1.0 / (1.0 + kDistanceFalloff * a * a); // farther keys sound softer
    panLeft[k] = static_cast<float>(d * left);
    panRight[k] = static_cast<float>(d * right);
  }
}

void DirectPath::process(SectionBlock& left, SectionBlock& right, std::size_t n,
                         float gain) noexcept {
  for (std::size_t channel = 0; channel < 2; ++channel) {
    dsp::filters::OnePoleState filter = filters[channel];
    SectionBlock& block = channel == 0 ? left : right;
    const float g = highPass;
    for (std::size_t i = 0; i < n; ++i)
      block[i] = filter.highPass(block[i], g) * gain;
    // A state this small is silence: left alone it would hum forever at -700 dB, so that the
    // engine never counted as quiet.
    filter.settle();
    filters[channel] = filter;
  }
}

} // namespace norva::piano
