// Second-order filters after the audio-EQ cookbook: the coefficient design of seven shapes,
// and the state of a filter in transposed direct form II, in double precision (offline
// response synthesis, the engine's port filters) or single precision (tone and lid filters).
#pragma once

#include <cmath>
#include <span>
#include <vector>

namespace norva::dsp::filters {

// Response shape of a cookbook biquad (the numbers are those the tone controls store).
enum class FilterType : int {
  lowPass = 0,   // 12 dB/octave low-pass
  highPass = 1,  // 12 dB/octave high-pass
  bandPass = 2,  // band-pass with 0 dB at the centre frequency
  notch = 3,     // band-stop
  peaking = 4,   // bell of the given gain at the centre frequency
  lowShelf = 5,  // the given gain below the corner
  highShelf = 6, // the given gain above the corner
};

// Normalised biquad coefficients (a0 = 1) in the precision the filter runs in.
template <typename T> struct BasicBiquadCoefficients {
  T b0 = 1, b1 = 0, b2 = 0; // feed-forward
  T a1 = 0, a2 = 0;         // feedback
};
using BiquadCoefficients = BasicBiquadCoefficients<double>;
using BiquadCoefficientsF = BasicBiquadCoefficients<float>;

// The two state values of a biquad in transposed direct form II.
template <typename T> struct BasicBiquadState {
  // A state below this magnitude is silence (see settle).
  static constexpr T kRestFloor = static_cast<T>(1e-20);

  T s1 = 0, s2 = 0; // delayed partial sums

  // One sample through the filter.
  T process(T x, const BasicBiquadCoefficients<T>& c) noexcept {
    const T y = c.b0 * x + s1;
    s1 = c.b1 * x - c.a1 * y + s2;
    s2 = c.b2 * x - c.a2 * y;
    return y;
  }
  // Filters a block in place.
  void process(std::span<T> block, const BasicBiquadCoefficients<T>& c) noexcept {
    BasicBiquadState state = *this; // kept in registers through the loop
    for (T& sample : block)
      sample = state.process(sample, c);
    *this = state;
  }
  // Back to rest.
  void clear() noexcept { s1 = s2 = 0; }
  // True when both state values are zero.
  bool atRest() const noexcept { return s1 == 0 && s2 == 0; }
  // Sets state values below 1e-20 in magnitude to zero. Left alone, a decaying state can
  // stick just above the smallest normal number (its steps round to nothing) and the filter
  // never comes to rest.
  void settle() noexcept {
    s1 = std::abs(s1) < kRestFloor ? T(0) : s1;
    s2 = std::abs(s2) < kRestFloor ? T(0) : s2;
  }
};
using BiquadState = BasicBiquadState<double>;
using BiquadStateF = BasicBiquadState<float>;

// The same floor in both precisions (1e-20 rounds to the same float either way).
static_assert(BiquadStateF::kRestFloor == 1e-20f);

// Cookbook coefficients for the given shape, sample rate, corner (or centre) frequency, q and
// (for the peaking and shelving shapes) gain in dB. Throws std::invalid_argument when the
// sample rate or q is not positive and finite or the frequency or gain is not a number; a
// frequency at or beyond 0 Hz or Nyquist gives the shape's limit there (see Biquad.cpp).
BiquadCoefficients design(FilterType type, double sampleRate, double frequencyHz, double q,
                          double gainDb = 0.0);

// As design, for the audio thread: settings design refuses give a filter that passes the
// signal unchanged.
BiquadCoefficients designOrPass(FilterType type, double sampleRate, double frequencyHz, double q,
                                double gainDb = 0.0) noexcept;

// Second-order Butterworth low-pass at a corner frequency by the bilinear transform, for a
// sample period T (t = tan(pi fc T)); the same filter as the cookbook's at q = 1/sqrt(2).
BiquadCoefficients butterworthLowPass(double cutoffHz, double samplePeriod) noexcept;

// A first-order analog low-pass 1 / (1 + s / (2 pi fc)) as a biquad whose magnitude matches
// it at 0 Hz, at the Nyquist frequency and at min(0.35 rate, 16 kHz), with the pole mapped
// exactly: within 0.5 dB of the analog filter up to 18 kHz at any rate from 44.1 kHz, where
// the bilinear transform pulls it to nothing at the Nyquist frequency (5 dB too low at 20 kHz
// for a 14 kHz corner at 48 kHz).
BiquadCoefficients matchedOnePoleLowPass(double cutoffHz, double sampleRate) noexcept;

// The coefficients rounded to single precision.
BiquadCoefficientsF toFloat(const BiquadCoefficients& c) noexcept;

// Runs the biquad over the whole signal from zero state (transposed direct form II) and
// returns the filtered copy.
std::vector<double> filtered(std::span<const double> signal, FilterType type, double sampleRate,
                             double frequencyHz, double q);

// Runs the given coefficients over the signal in place, from zero state.
void filterInPlace(std::span<double> signal, const BiquadCoefficients& c) noexcept;

// Magnitude of the biquad's frequency response at a frequency.
double magnitudeAt(const BiquadCoefficients& c, double sampleRate, double frequencyHz) noexcept;

// The same for single-precision coefficients (evaluated in double).
double magnitudeAt(const BiquadCoefficientsF& c, double sampleRate, double frequencyHz) noexcept;

} // namespace norva::dsp::filters
