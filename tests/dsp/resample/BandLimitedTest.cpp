// Band-limited resampling: a tone keeps its waveform at the new rate, what the lower rate
// cannot hold is taken out, and the edges of the signal read as silence beyond them.
#include "dsp/resample/BandLimited.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace norva::dsp::resample {
namespace {

std::vector<double> tone(double hz, double rate, std::size_t count) {
  std::vector<double> x(count);
  for (std::size_t n = 0; n < count; ++n)
    x[n] = std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate);
  return x;
}

TEST(BandLimited, ATonePassesToEveryRate) {
  const struct {
    double from, to, hz;
  } cases[] = {{48000.0, 96000.0, 1000.0},  {48000.0, 192000.0, 15000.0},
               {48000.0, 44100.0, 3000.0},  {48000.0, 88200.0, 19000.0},
               {44100.0, 48000.0, 12000.0}, {96000.0, 48000.0, 440.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << ", " << c.hz << " Hz");
    const std::vector<double> x = tone(c.hz, c.from, 4800);
    const auto count = static_cast<std::size_t>(4800.0 * c.to / c.from);
    const std::vector<double> y = resampled(x, c.from, c.to, count);
    ASSERT_EQ(y.size(), count);
    const std::vector<double> expected = tone(c.hz, c.to, count);
    // Away from the edges, where the kernel reaches past the signal.
    for (std::size_t m = count / 4; m < 3 * count / 4; ++m)
      ASSERT_NEAR(y[m], expected[m], 2e-3) << "sample " << m;
  }
}

TEST(BandLimited, WhatTheLowerRateCannotHoldIsTakenOut) {
  // 23 kHz at 48 kHz read at 44.1 kHz would fold to 21.1 kHz: it is removed instead.
  const std::vector<double> y = resampled(tone(23000.0, 48000.0, 4800), 48000.0, 44100.0, 4410);
  double energy = 0.0;
  for (std::size_t m = 1000; m < 3400; ++m)
    energy += y[m] * y[m];
  EXPECT_LT(energy / 2400.0, 1e-6);
}

TEST(BandLimited, AnImpulseKeepsItsGainWithTheRateRatio) {
  // An impulse response read at twice the rate and scaled by 1/2 has the same gain at DC.
  std::vector<double> impulse(64, 0.0);
  impulse[32] = 1.0;
  const std::vector<double> y = resampled(impulse, 48000.0, 96000.0, 128);
  double sum = 0.0;
  for (const double v : y)
    sum += 0.5 * v;
  EXPECT_NEAR(sum, 1.0, 1e-3);
  EXPECT_TRUE(resampled({}, 48000.0, 96000.0, 4) == std::vector<double>(4, 0.0));
  EXPECT_THROW(resampled(impulse, 0.0, 48000.0, 4), std::invalid_argument);
  EXPECT_THROW(resampled(impulse, 48000.0, NAN, 4), std::invalid_argument);
}

} // namespace
} // namespace norva::dsp::resample
