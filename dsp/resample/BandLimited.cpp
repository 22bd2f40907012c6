#include "dsp/resample/BandLimited.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace norva::dsp::resample {

namespace {

// Zero crossings of the kernel on either side, at the lower rate: its transition band is
// about 1/16 of that rate's Nyquist frequency wide.
constexpr double kHalfWidth = 32.0;
// Pass band edge as a fraction of the lower Nyquist frequency: 0.92 of 24 kHz is 22 kHz.
constexpr double kPassFraction = 0.92;
// Kaiser window shape: about 80 dB stop-band rejection.
constexpr double kKaiserBeta = 8.0;

// Modified Bessel function of the first kind, order 0 (series; converges fast for x <= 20).
double besselI0(double x) noexcept {
  double sum = 1.0, term = 1.0;
  const double q = 0.25 * x * x;
  for (int k = 1; k < 50; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < 1e-17 * sum)
      break;
  }
  return sum;
}

} // namespace

double kaiserSinc(double x, double cutoff, double reach, double beta) noexcept {
  const double u = x / reach;
  if (!(u * u < 1.0))
    return 0.0;
  const double a = std::numbers::pi * cutoff * x;
  const double sinc = a == 0.0 ? 1.0 : std::sin(a) / a;
  return cutoff * sinc * besselI0(beta * std::sqrt(1.0 - u * u)) / besselI0(beta);
}

std::vector<double> resampled(const std::vector<double>& signal, double fromRate, double toRate,
                              std::size_t count) {
  if (!(fromRate > 0.0) || !(toRate > 0.0) || !std::isfinite(fromRate) || !std::isfinite(toRate))
    throw std::invalid_argument("resampling: both rates must be positive and finite");
  std::vector<double> out(count, 0.0);
  if (signal.empty())
    return out;
  // Positions are in source samples; `c` is the cut-off as a fraction of the source's Nyquist.
  const double step = fromRate / toRate;
  const double c = kPassFraction * std::min(1.0, toRate / fromRate);
  const double reach = kHalfWidth / c; // source samples on either side
  // The kernel c sinc(c x) w(x / reach), tabulated at kTableSteps points per source sample and
  // read with linear interpolation (error below -110 dB).
  constexpr double kTableSteps = 1024.0;
  const auto tableSize = static_cast<std::size_t>(std::ceil(reach * kTableSteps)) + 2;
  std::vector<double> kernel(tableSize);
  for (std::size_t i = 0; i < tableSize; ++i)
    kernel[i] = kaiserSinc(static_cast<double>(i) / kTableSteps, c, reach, kKaiserBeta);
  const auto last = static_cast<std::ptrdiff_t>(signal.size()) - 1;
  for (std::size_t m = 0; m < count; ++m) {
    const double t = static_cast<double>(m) * step;
    const auto first =
        std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(std::ceil(t - reach)));
    const auto end =
        std::min<std::ptrdiff_t>(last, static_cast<std::ptrdiff_t>(std::floor(t + reach)));
    double sum = 0.0;
    for (std::ptrdiff_t k = first; k <= end; ++k) {
      const double position = std::abs(t - static_cast<double>(k)) * kTableSteps;
      const auto i = static_cast<std::size_t>(position);
      if (i + 1 >= tableSize)
        continue;
      const double fraction = position - static_cast<double>(i);
      const double g = kernel[i] + fraction * (kernel[i + 1] - kernel[i]);
      sum += signal[static_cast<std::size_t>(k)] * g;
    }
    out[m] = sum;
  }
  return out;
}

} // namespace norva::dsp::resample
