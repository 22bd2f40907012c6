#include "dsp/filters/Biquad.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace norva::dsp::filters {

namespace {

constexpr BiquadCoefficients kSilence{0.0, 0.0, 0.0, 0.0, 0.0};
constexpr BiquadCoefficients kPassThrough{1.0, 0.0, 0.0, 0.0, 0.0};

} // namespace

BiquadCoefficients design(FilterType type, double sampleRate, double frequencyHz, double q) {
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
    throw std::invalid_argument("biquad: the sample rate must be positive and finite");
  if (!(q > 0.0) || !std::isfinite(q))
    throw std::invalid_argument("biquad: q must be positive and finite");
  if (std::isnan(frequencyHz))
    throw std::invalid_argument("biquad: the frequency is not a number");

  // Beyond the open interval (0, Nyquist) the cookbook poles leave the unit circle; the
  // filter takes the limit its shape has there instead.
  if (frequencyHz <= 0.0)
    return type == FilterType::highPass ? kPassThrough : kSilence;
  if (frequencyHz >= 0.5 * sampleRate)
    return type == FilterType::lowPass ? kPassThrough : kSilence;

  const double w0 = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
  const double cosW0 = std::cos(w0);
  const double alpha = std::sin(w0) / (2.0 * q);
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;
  switch (type) {
  case FilterType::lowPass:
    b0 = (1.0 - cosW0) / 2.0;
    b1 = 1.0 - cosW0;
    b2 = (1.0 - cosW0) / 2.0;
    break;
  case FilterType::highPass:
    b0 = (1.0 + cosW0) / 2.0;
    b1 = -(1.0 + cosW0);
    b2 = (1.0 + cosW0) / 2.0;
    break;
  case FilterType::bandPass:
    b0 = alpha;
    b1 = 0.0;
    b2 = -alpha;
    break;
  default:
    throw std::invalid_argument("biquad: unknown filter type");
  }
  const double a0 = 1.0 + alpha;
  const double a1 = -2.0 * cosW0;
  const double a2 = 1.0 - alpha;
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

void filterInPlace(std::span<double> signal, const BiquadCoefficients& c) noexcept {
  BiquadState state;
  for (double& sample : signal)
    sample = state.process(sample, c);
}

std::vector<double> filtered(std::span<const double> signal, FilterType type, double sampleRate,
                             double frequencyHz, double q) {
  const BiquadCoefficients c = design(type, sampleRate, frequencyHz, q);
  std::vector<double> out(signal.begin(), signal.end());
  filterInPlace(out, c);
  return out;
}

double magnitudeAt(const BiquadCoefficients& c, double sampleRate, double frequencyHz) noexcept {
  const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> numerator = c.b0 + c.b1 * z1 + c.b2 * z2;
  const std::complex<double> denominator = 1.0 + c.a1 * z1 + c.a2 * z2;
  return std::abs(numerator / denominator);
}

} // namespace norva::dsp::filters
