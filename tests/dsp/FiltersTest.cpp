// Cookbook biquads of the response synthesis: the designed magnitudes at their design
// frequencies and band edges, the transposed direct form II run against a plain difference
// equation, and the limits outside 0..Nyquist.
#include "dsp/filters/Biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace norva::dsp::filters {
namespace {

constexpr double kRate = 48000.0;

struct Design {
  FilterType type;
  double frequencyHz, q;
  double atDesign, atDc, atNyquist; // expected magnitudes
};

// Cookbook low- and high-pass reach q at the corner; the band-pass peaks at 0 dB.
const Design designs[] = {
    {FilterType::lowPass, 500.0, 0.707, 0.707, 1.0, 0.0},
    {FilterType::lowPass, 3000.0, 2.0, 2.0, 1.0, 0.0},
    {FilterType::highPass, 4000.0, 0.707, 0.707, 0.0, 1.0},
    {FilterType::highPass, 1115.54, 0.5, 0.5, 0.0, 1.0},
    {FilterType::bandPass, 500.0, 4.32, 1.0, 0.0, 0.0},
    {FilterType::bandPass, 16000.0, 4.32, 1.0, 0.0, 0.0},
};

// Small deterministic test signal in -1..1.
std::vector<double> testNoise(std::size_t count) {
  std::vector<double> out(count);
  std::uint32_t x = 2463534242u;
  for (double& v : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    v = static_cast<double>(x) / 2147483648.0 - 1.0;
  }
  return out;
}

TEST(Biquad, MagnitudesAtDesignFrequencyAndEnds) {
  for (const Design& d : designs) {
    SCOPED_TRACE(d.frequencyHz);
    const BiquadCoefficients c = design(d.type, kRate, d.frequencyHz, d.q);
    EXPECT_NEAR(magnitudeAt(c, kRate, d.frequencyHz), d.atDesign, 1e-9);
    EXPECT_NEAR(magnitudeAt(c, kRate, 0.0), d.atDc, 1e-9);
    EXPECT_NEAR(magnitudeAt(c, kRate, 0.5 * kRate), d.atNyquist, 1e-9);
  }
}

TEST(Biquad, FilteredRunsTheDifferenceEquationFromZeroState) {
  const std::vector<double> input = testNoise(4000);
  for (const Design& d : designs) {
    SCOPED_TRACE(d.frequencyHz);
    const BiquadCoefficients c = design(d.type, kRate, d.frequencyHz, d.q);
    const std::vector<double> out = filtered(input, d.type, kRate, d.frequencyHz, d.q);
    ASSERT_EQ(out.size(), input.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t n = 0; n < input.size(); ++n) {
      const double y = c.b0 * input[n] + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
      ASSERT_NEAR(out[n], y, 1e-9) << n;
      x2 = x1, x1 = input[n], y2 = y1, y1 = y;
    }
  }
}

TEST(Biquad, SteadySineMatchesTheDesignedMagnitude) {
  // A sine at the design frequency, once the start has rung out, has the designed gain.
  for (const Design& d : designs) {
    SCOPED_TRACE(d.frequencyHz);
    const std::size_t count = 24000;
    std::vector<double> sine(count);
    const double w = 2.0 * std::numbers::pi * d.frequencyHz / kRate;
    for (std::size_t n = 0; n < count; ++n)
      sine[n] = std::sin(w * static_cast<double>(n));
    const std::vector<double> out = filtered(sine, d.type, kRate, d.frequencyHz, d.q);
    // Amplitude from the mean square over the second half (many whole periods).
    double sumOfSquares = 0.0;
    for (std::size_t n = count / 2; n < count; ++n)
      sumOfSquares += out[n] * out[n];
    const double amplitude = std::sqrt(2.0 * sumOfSquares / static_cast<double>(count / 2));
    EXPECT_NEAR(amplitude, d.atDesign, 0.005 * d.atDesign);
  }
}

TEST(Biquad, FrequenciesOutsideTheBandTakeTheShapesLimit) {
  const std::vector<double> input = testNoise(2000);
  struct Limit {
    FilterType type;
    double frequencyHz;
    bool passes; // true: the signal passes unchanged, false: silence
  };
  // 4 kHz at 7 kHz lies above Nyquist: the plain formulas would give an unstable filter.
  const Limit limits[] = {
      {FilterType::lowPass, 4000.0, true},   {FilterType::highPass, 4000.0, false},
      {FilterType::bandPass, 4000.0, false}, {FilterType::lowPass, 0.0, false},
      {FilterType::highPass, -10.0, true},   {FilterType::bandPass, 0.0, false},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.frequencyHz);
    const std::vector<double> out = filtered(input, l.type, 7000.0, l.frequencyHz, 0.707);
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t n = 0; n < input.size(); ++n)
      ASSERT_EQ(out[n], l.passes ? input[n] : 0.0) << n;
  }
}

TEST(Biquad, RejectsMeaninglessSettings) {
  EXPECT_THROW(design(FilterType::lowPass, 0.0, 1000.0, 0.7), std::invalid_argument);
  EXPECT_THROW(design(FilterType::lowPass, kRate, 1000.0, 0.0), std::invalid_argument);
  EXPECT_THROW(design(FilterType::lowPass, kRate, 1000.0, std::nan("")), std::invalid_argument);
  EXPECT_THROW(design(FilterType::highPass, kRate, std::nan(""), 0.7), std::invalid_argument);
  EXPECT_TRUE(filtered(std::vector<double>{}, FilterType::bandPass, kRate, 1000.0, 1.0).empty());
}

} // namespace
} // namespace norva::dsp::filters
