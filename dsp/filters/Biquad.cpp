/*
 * Designs normalized second-order filter coefficients (b0, b1, b2, a1, a2, with a0 divided out)
 * from the cookbook formulas, plus a Butterworth low-pass and a matched one-pole low-pass. design
 * checks its settings and throws on bad ones; designOrPass falls back to a pass-through instead.
 * Both send frequencies at or beyond 0 or Nyquist to the limit the shape takes there rather than
 * to unstable poles. The remaining helpers narrow coefficients to float, filter a whole signal
 * from fresh state, and evaluate the magnitude response at one frequency.
 */
#include "dsp/filters/Biquad.h"

#include <algorithm>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace norva::dsp::filters {

namespace {

constexpr BiquadCoefficients kSilence{0.0, 0.0, 0.0, 0.0, 0.0};
constexpr BiquadCoefficients kPassThrough{1.0, 0.0, 0.0, 0.0, 0.0};

// A plain gain, what a shelf becomes when its corner leaves the band on its far side.
BiquadCoefficients constantGain(double gainDb) {
  // 10^(dB / 20): for example, 6 dB gives about 1.995.
  return {std::pow(10.0, gainDb / 20.0), 0.0, 0.0, 0.0, 0.0};
}

// Beyond the open interval (0, Nyquist) the cookbook poles leave the unit circle; the filter
// takes the limit its shape has there instead.
BiquadCoefficients limitAt(FilterType type, bool belowBand, double gainDb) {
  // belowBand is true for a frequency at or below 0 and false for one at or above Nyquist. A low
  // shelf whose corner sits below 0 has the whole band above the corner, so it passes the signal
  // unchanged. Above Nyquist the whole band lies on the shelf, so it becomes the shelf gain.
  switch (type) {
  case FilterType::lowPass:
    return belowBand ? kSilence : kPassThrough;
  case FilterType::highPass:
    return belowBand ? kPassThrough : kSilence;
  case FilterType::bandPass:
    return kSilence;
  case FilterType::lowShelf:
    return belowBand ? kPassThrough : constantGain(gainDb);
  case FilterType::highShelf:
    return belowBand ? constantGain(gainDb) : kPassThrough;
  case FilterType::notch:
  case FilterType::peaking:
  // The default is not reached from design or designOrPass, since both reject unknown types before
  // calling cookbook.
  default:
    return kPassThrough;
  }
}

// The cookbook formulas, for settings already checked.
BiquadCoefficients cookbook(FilterType type, double sampleRate, double frequencyHz, double q,
                            double gainDb) {
  // A negative frequency also counts as below the band; +infinity is caught by the next test.
  if (frequencyHz <= 0.0)
    return limitAt(type, true, gainDb);
  if (frequencyHz >= 0.5 * sampleRate)
    return limitAt(type, false, gainDb);

  // Example: 1 kHz at 48 kHz gives w0 of about 0.1309 rad.
  const double w0 = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
  const double cosW0 = std::cos(w0);
  const double alpha = std::sin(w0) / (2.0 * q);
  // Only peaking and the shelves use a and rootTwoA. At 0 dB, a is 1 and each of them reduces to a
  // flat response, because numerator and denominator become equal.
  const double a = std::pow(10.0, gainDb / 40.0); // square root of the linear gain
  const double rootTwoA = 2.0 * std::sqrt(a) * alpha;
  double b0 = 1.0, b1 = 0.0, b2 = 0.0;
  // The shared denominator; peaking and the shelves overwrite the terms they change.
  double a0 = 1.0 + alpha, a1 = -2.0 * cosW0, a2 = 1.0 - alpha;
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
  case FilterType::notch:
    b0 = 1.0;
    b1 = -2.0 * cosW0;
    b2 = 1.0;
    break;
  case FilterType::peaking:
    b0 = 1.0 + alpha * a;
    b1 = -2.0 * cosW0;
    b2 = 1.0 - alpha * a;
    a0 = 1.0 + alpha / a;
    a2 = 1.0 - alpha / a;
    break;
  case FilterType::lowShelf:
    b0 = a * ((a + 1.0) - (a - 1.0) * cosW0 + rootTwoA);
    b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW0);
    b2 = a * ((a + 1.0) - (a - 1.0) * cosW0 - rootTwoA);
    a0 = (a + 1.0) + (a - 1.0) * cosW0 + rootTwoA;
    a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cosW0);
    a2 = (a + 1.0) + (a - 1.0) * cosW0 - rootTwoA;
    break;
  case FilterType::highShelf:
    b0 = a * ((a + 1.0) + (a - 1.0) * cosW0 + rootTwoA);
    b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW0);
    b2 = a * ((a + 1.0) + (a - 1.0) * cosW0 - rootTwoA);
    a0 = (a + 1.0) - (a - 1.0) * cosW0 + rootTwoA;
    a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW0);
    a2 = (a + 1.0) - (a - 1.0) * cosW0 - rootTwoA;
    break;
  default:
    return kPassThrough;
  }
  // After dividing by a0, the denominator is 1 + a1 z^-1 + a2 z^-2, the form magnitudeAt
  // evaluates.
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// Accepts any value whose integer lies from lowPass to highShelf inclusive; a cast integer outside
// that range is rejected.
bool knownType(FilterType type) {
  const int index = static_cast<int>(type);
  return index >= static_cast<int>(FilterType::lowPass) &&
         index <= static_cast<int>(FilterType::highShelf);
}

} // namespace

BiquadCoefficients design(FilterType type, double sampleRate, double frequencyHz, double q,
                          double gainDb) {
  // Each test is written so that NaN fails it. An infinite frequency is still allowed and reaches
  // the above-band limit.
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
    throw std::invalid_argument("biquad: the sample rate must be positive and finite");
  if (!(q > 0.0) || !std::isfinite(q))
    throw std::invalid_argument("biquad: q must be positive and finite");
  if (std::isnan(frequencyHz))
    throw std::invalid_argument("biquad: the frequency is not a number");
  if (!std::isfinite(gainDb))
    throw std::invalid_argument("biquad: the gain must be finite");
  if (!knownType(type))
    throw std::invalid_argument("biquad: unknown filter type");
  return cookbook(type, sampleRate, frequencyHz, q, gainDb);
}

// Runs the same checks as design, but any failure returns a pass-through, so the function can stay
// noexcept.
BiquadCoefficients designOrPass(FilterType type, double sampleRate, double frequencyHz, double q,
                                double gainDb) noexcept {
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate) || !(q > 0.0) || !std::isfinite(q) ||
      std::isnan(frequencyHz) || !std::isfinite(gainDb) || !knownType(type))
    return kPassThrough;
  return cookbook(type, sampleRate, frequencyHz, q, gainDb);
}

// t = tan(pi fc T) prewarps the cutoff. At fc = fs / 4, t = 1 and d = 1 / (2 + sqrt 2), about
// 0.293, so b0 = 0.293, b1 = 0.586, a1 = 0 and a2 is about 0.172; the DC gain is 1.1716 / 1.1716 =
// 1.
BiquadCoefficients butterworthLowPass(double cutoffHz, double samplePeriod) noexcept {
  const double t = std::tan(std::numbers::pi * cutoffHz * samplePeriod);
  const double d = 1.0 / (1.0 + std::sqrt(2.0) * t + t * t);
  return {t * t * d, 2.0 * t * t * d, t * t * d, 2.0 * (t * t - 1.0) * d,
          (1.0 - std::sqrt(2.0) * t + t * t) * d};
}

// Returns a one-pole denominator (a2 = 0) with a second-order numerator, so the digital power
// response equals the analog one-pole's at DC, at Nyquist and at matchHz.
BiquadCoefficients matchedOnePoleLowPass(double cutoffHz, double sampleRate) noexcept {
  // The pole by impulse invariance; the numerator from the analog magnitude squared at three
  // frequencies, written as B0 phi0 + B1 phi1 + B2 phi2 with phi1 = sin^2(w / 2),
  // phi0 = 1 - phi1 and phi2 = 4 phi0 phi1 (the matched second-order design).
  const double p = std::exp(-2.0 * std::numbers::pi * cutoffHz / sampleRate);
  // The analog power response: 1 at DC and 0.5 at the cutoff.
  const auto analog = [cutoffHz](double hz) {
    return 1.0 / (1.0 + (hz / cutoffHz) * (hz / cutoffHz));
  };
  // The pole's power denominator |1 - p e^-jw|^2; multiplied by the analog power, it gives the
  // numerator power the design must reach.
  const auto denominator = [p](double w) { return 1.0 + p * p - 2.0 * p * std::cos(w); };
  // At 48 kHz, 0.35 fs is 16800 Hz, so the 16 kHz cap applies.
  const double matchHz = std::min(0.35 * sampleRate, 16000.0);
  const double w = 2.0 * std::numbers::pi * matchHz / sampleRate;
  const double B0 = analog(0.0) * denominator(0.0);
  const double B1 = analog(0.5 * sampleRate) * denominator(std::numbers::pi);
  const double phi1 = std::sin(0.5 * w) * std::sin(0.5 * w);
  const double phi0 = 1.0 - phi1;
  const double B2 =
      (analog(matchHz) * denominator(w) - B0 * phi0 - B1 * phi1) / (4.0 * phi0 * phi1);
  const double W = 0.5 * (std::sqrt(B0) + std::sqrt(B1));
  // The radicand is floored at 0, so a slightly negative value gives no NaN.
  const double b0 = 0.5 * (W + std::sqrt(std::max(W * W + B2, 0.0)));
  const double b1 = 0.5 * (std::sqrt(B0) - std::sqrt(B1));
  // Guards the division when b0 is not positive.
  const double b2 = b0 > 0.0 ? -B2 / (4.0 * b0) : 0.0;
  // a1 is -p because the denominator is 1 + a1 z^-1.
  return {b0, b1, b2, -p, 0.0};
}

BiquadCoefficientsF toFloat(const BiquadCoefficients& c) noexcept {
  return {static_cast<float>(c.b0), static_cast<float>(c.b1), static_cast<float>(c.b2),
          static_cast<float>(c.a1), static_cast<float>(c.a2)};
}

// Starts from a freshly constructed state, so nothing carries over between calls.
void filterInPlace(std::span<double> signal, const BiquadCoefficients& c) noexcept {
  BiquadState state;
  state.process(signal, c);
}

// Uses design with its default gain, so invalid settings throw here. The input is copied and left
// unchanged.
std::vector<double> filtered(std::span<const double> signal, FilterType type, double sampleRate,
                             double frequencyHz, double q) {
  const BiquadCoefficients c = design(type, sampleRate, frequencyHz, q);
  std::vector<double> out(signal.begin(), signal.end());
  filterInPlace(out, c);
  return out;
}

// Evaluates H at z^-1 = e^-jw. At 0 Hz this gives (b0 + b1 + b2) / (1 + a1 + a2).
double magnitudeAt(const BiquadCoefficients& c, double sampleRate, double frequencyHz) noexcept {
  const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
  const std::complex<double> z1 = std::polar(1.0, -w);
  const std::complex<double> z2 = z1 * z1;
  const std::complex<double> numerator = c.b0 + c.b1 * z1 + c.b2 * z2;
  const std::complex<double> denominator = 1.0 + c.a1 * z1 + c.a2 * z2;
  return std::abs(numerator / denominator);
}

// Widens the float set and evaluates it in double.
double magnitudeAt(const BiquadCoefficientsF& c, double sampleRate, double frequencyHz) noexcept {
  return magnitudeAt(BiquadCoefficients{c.b0, c.b1, c.b2, c.a1, c.a2}, sampleRate, frequencyHz);
}

} // namespace norva::dsp::filters
