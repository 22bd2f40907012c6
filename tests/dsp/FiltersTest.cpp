// The filter family: cookbook biquads (designed magnitudes at their design frequencies and
// band edges, limits outside 0..Nyquist), the biquad and one-pole states in both forms run
// against plain difference equations.
#include "dsp/filters/Biquad.h"
#include "dsp/filters/OnePole.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Gain, EQ shapes: centre (or corner) magnitude and the two ends, in dB.
struct EqDesign {
  FilterType type;
  double frequencyHz, q, gainDb;
  double atDesignDb, atDcDb, atNyquistDb;
};

// A peak reaches its gain at the centre; a cookbook shelf has half its gain at the corner.
const EqDesign eqDesigns[] = {
    {FilterType::peaking, 900.0, 0.8, 6.0, 6.0, 0.0, 0.0},
    {FilterType::peaking, 280.0, 1.1, -4.5, -4.5, 0.0, 0.0},
    {FilterType::lowShelf, 120.0, 0.7, -9.0, -4.5, -9.0, 0.0},
    {FilterType::highShelf, 3500.0, 0.7, 12.0, 6.0, 0.0, 12.0},
};

double db(double magnitude) {
  return 20.0 * std::log10(magnitude);
}

TEST(Biquad, EqShapesReachTheirGains) {
  for (const EqDesign& d : eqDesigns) {
    SCOPED_TRACE(d.frequencyHz);
    const BiquadCoefficients c = design(d.type, kRate, d.frequencyHz, d.q, d.gainDb);
    EXPECT_NEAR(db(magnitudeAt(c, kRate, d.frequencyHz)), d.atDesignDb, 1e-9);
    EXPECT_NEAR(db(magnitudeAt(c, kRate, 0.0)), d.atDcDb, 0.05);
    EXPECT_NEAR(db(magnitudeAt(c, kRate, 0.5 * kRate)), d.atNyquistDb, 0.2);
    // The notch removes its centre frequency whatever the gain.
    EXPECT_NEAR(
        magnitudeAt(design(FilterType::notch, kRate, d.frequencyHz, d.q), kRate, d.frequencyHz),
        0.0, 1e-9);
  }
}

TEST(Biquad, EqShapesOutsideTheBandTakeTheirLimits) {
  struct Limit {
    FilterType type;
    double frequencyHz;
    double gainDb; // of the resulting constant filter
  };
  // At 7 kHz, 4 kHz lies above Nyquist.
  const Limit limits[] = {
      {FilterType::lowShelf, 4000.0, 6.0},  {FilterType::lowShelf, 0.0, 0.0},
      {FilterType::highShelf, 4000.0, 0.0}, {FilterType::highShelf, -5.0, 6.0},
      {FilterType::peaking, 4000.0, 0.0},   {FilterType::notch, 0.0, 0.0},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(static_cast<int>(l.type));
    const BiquadCoefficients c = design(l.type, 7000.0, l.frequencyHz, 0.7, 6.0);
    EXPECT_NEAR(c.b0, std::pow(10.0, l.gainDb / 20.0), 1e-12);
    EXPECT_EQ(c.b1, 0.0);
    EXPECT_EQ(c.b2, 0.0);
    EXPECT_EQ(c.a1, 0.0);
    EXPECT_EQ(c.a2, 0.0);
  }
}

TEST(Biquad, DesignOrPassPassesWhatDesignRefuses) {
  const struct {
    const char* what;
    FilterType type;
    double rate, frequencyHz, q, gainDb;
  } refused[] = {
      {"zero rate", FilterType::peaking, 0.0, 1000.0, 0.7, 3.0},
      {"zero q", FilterType::lowShelf, kRate, 1000.0, 0.0, 3.0},
      {"nan frequency", FilterType::highShelf, kRate, std::nan(""), 0.7, 3.0},
      {"infinite gain", FilterType::peaking, kRate, 1000.0, 0.7, INFINITY},
      {"unknown shape", static_cast<FilterType>(9), kRate, 1000.0, 0.7, 3.0},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_THROW(design(r.type, r.rate, r.frequencyHz, r.q, r.gainDb), std::invalid_argument);
    const BiquadCoefficients c = designOrPass(r.type, r.rate, r.frequencyHz, r.q, r.gainDb);
    EXPECT_EQ(c.b0, 1.0);
    EXPECT_EQ(c.b1, 0.0);
    EXPECT_EQ(c.b2, 0.0);
    EXPECT_EQ(c.a1, 0.0);
    EXPECT_EQ(c.a2, 0.0);
  }
  // Accepted settings give the same coefficients both ways.
  const BiquadCoefficients a = design(FilterType::highShelf, kRate, 5000.0, 0.7, -5.0);
  const BiquadCoefficients b = designOrPass(FilterType::highShelf, kRate, 5000.0, 0.7, -5.0);
  EXPECT_EQ(a.b0, b.b0);
  EXPECT_EQ(a.a2, b.a2);
}

TEST(Biquad, ButterworthIsTheCookbookLowPassAtRootHalfQ) {
  for (const double fc : {40.0, 350.0, 2000.0, 15000.0}) {
    SCOPED_TRACE(fc);
    const BiquadCoefficients b = butterworthLowPass(fc, 1.0 / kRate);
    const BiquadCoefficients c = design(FilterType::lowPass, kRate, fc, std::sqrt(0.5));
    EXPECT_NEAR(b.b0, c.b0, 1e-12);
    EXPECT_NEAR(b.b1, c.b1, 1e-12);
    EXPECT_NEAR(b.b2, c.b2, 1e-12);
    EXPECT_NEAR(b.a1, c.a1, 1e-12);
    EXPECT_NEAR(b.a2, c.a2, 1e-12);
  }
}

TEST(BiquadState, SinglePrecisionRunsTheDifferenceEquation) {
  // Sample by sample and in blocks of uneven length: both follow a plain direct-form-I
  // equation (in double) to within single-precision rounding, and agree exactly.
  const std::vector<double> input = testNoise(3000);
  for (const EqDesign& d : eqDesigns) {
    SCOPED_TRACE(d.frequencyHz);
    const BiquadCoefficientsF c = toFloat(design(d.type, kRate, d.frequencyHz, d.q, d.gainDb));
    BiquadStateF single;
    BiquadStateF blocks;
    std::vector<float> blockOut(input.begin(), input.end());
    for (std::size_t start = 0; start < blockOut.size(); start += 97)
      blocks.process(std::span<float>(blockOut).subspan(
                         start, std::min<std::size_t>(97, blockOut.size() - start)),
                     c);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t n = 0; n < input.size(); ++n) {
      const auto x = static_cast<float>(input[n]);
      const float out = single.process(x, c);
      ASSERT_EQ(out, blockOut[n]) << n;
      const double y = double(c.b0) * x + double(c.b1) * x1 + double(c.b2) * x2 -
                       double(c.a1) * y1 - double(c.a2) * y2;
      ASSERT_NEAR(out, y, 1e-4) << n;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
    }
  }
}

TEST(BiquadState, SettleZeroesOnlyTinyStates) {
  BiquadStateF state{3e-21f, -2e-20f};
  state.settle();
  EXPECT_EQ(state.s1, 0.0f);
  EXPECT_EQ(state.s2, -2e-20f);
  EXPECT_FALSE(state.atRest());
  state.s2 = -5e-21f;
  state.settle();
  EXPECT_TRUE(state.atRest());
}

TEST(OnePole, TopologyPreservingFormIsTheBilinearOnePole) {
  // The trapezoidal one-pole is y = (t (x + x1) - (t - 1) y1) / (1 + t), t = tan(pi fc / fs);
  // the high-pass is the input less that low-pass.
  const std::vector<double> input = testNoise(3000);
  for (const double fc : {20.0, 700.0, 9000.0}) {
    SCOPED_TRACE(fc);
    const float g = onePoleGain(fc, kRate);
    const double t = std::tan(std::numbers::pi * fc / kRate);
    OnePoleState low, high;
    double x1 = 0.0, y1 = 0.0;
    for (std::size_t n = 0; n < input.size(); ++n) {
      const auto x = static_cast<float>(input[n]);
      const double y = (t * (x + x1) - (t - 1.0) * y1) / (1.0 + t);
      ASSERT_NEAR(low.lowPass(x, g), y, 2e-5) << n;
      ASSERT_NEAR(high.highPass(x, g), x - y, 2e-5) << n;
      x1 = x, y1 = y;
    }
  }
}

TEST(OnePole, SmootherFollowsItsTimeConstantAndCorner) {
  // A step reaches 1 - 1/e after one time constant.
  const double rate = 44100.0, tau = 0.02;
  const float c = smoothingForTime(tau, rate);
  OnePoleState state;
  const auto samples = static_cast<int>(std::lround(tau * rate));
  for (int n = 0; n < samples; ++n)
    state.smooth(1.0f, c);
  EXPECT_NEAR(state.s, 1.0 - std::exp(-1.0), 1e-4);
  // The corner form is the same smoother with tau = 1 / (2 pi fc).
  EXPECT_FLOAT_EQ(smoothingForCutoff(1.0 / (2.0 * std::numbers::pi * tau), 1.0 / rate), c);
  // Each step moves the fraction c of the way, as y = (1 - c) y1 + c x.
  const std::vector<double> input = testNoise(500);
  OnePoleState run;
  double y = 0.0;
  for (const double x : input) {
    y = (1.0 - c) * y + c * x;
    ASSERT_NEAR(run.smooth(static_cast<float>(x), c), y, 1e-5);
  }
  run.s = 1e-25f;
  run.settle();
  EXPECT_TRUE(run.atRest());
}

} // namespace
} // namespace norva::dsp::filters
