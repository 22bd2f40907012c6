// Second-order filters after the audio-EQ cookbook, run offline over whole signals in double
// precision (the building blocks of the synthesised body responses).
#pragma once

#include <span>
#include <vector>

namespace norva::dsp::filters {

// Response shape of a cookbook biquad.
enum class FilterType : int {
  lowPass = 0,  // 12 dB/octave low-pass
  highPass = 1, // 12 dB/octave high-pass
  bandPass = 2, // band-pass with 0 dB at the centre frequency
};

// Normalised biquad coefficients (a0 = 1).
struct BiquadCoefficients {
  double b0 = 1.0, b1 = 0.0, b2 = 0.0; // feed-forward
  double a1 = 0.0, a2 = 0.0;           // feedback
};

// The two state values of a biquad in transposed direct form II.
struct BiquadState {
  double s1 = 0.0, s2 = 0.0; // delayed partial sums

  // One sample through the filter.
  double process(double x, const BiquadCoefficients& c) noexcept {
    const double y = c.b0 * x + s1;
    s1 = c.b1 * x - c.a1 * y + s2;
    s2 = c.b2 * x - c.a2 * y;
    return y;
  }
};

// Cookbook coefficients for the given shape, sample rate, corner (or centre) frequency and q.
// Throws std::invalid_argument when the sample rate or q is not positive and finite; a
// frequency at or beyond 0 Hz or Nyquist gives the shape's limit there (see Biquad.cpp).
BiquadCoefficients design(FilterType type, double sampleRate, double frequencyHz, double q);

// Runs the biquad over the whole signal from zero state (transposed direct form II) and
// returns the filtered copy.
std::vector<double> filtered(std::span<const double> signal, FilterType type, double sampleRate,
                             double frequencyHz, double q);

// Runs the given coefficients over the signal in place, from zero state.
void filterInPlace(std::span<double> signal, const BiquadCoefficients& c) noexcept;

// Magnitude of the biquad's frequency response at a frequency.
double magnitudeAt(const BiquadCoefficients& c, double sampleRate, double frequencyHz) noexcept;

} // namespace norva::dsp::filters
