#include "dsp/dynamics/Compressor.h"
#include "dsp/dynamics/EnvelopeFollower.h"
#include "dsp/dynamics/GainComputer.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using norva::dsp::dynamics::Compressor;
using norva::dsp::dynamics::EnvelopeFollower;
using norva::dsp::dynamics::GainComputer;

namespace {

constexpr double kRate = 48000.0;

float dbToGain(float db) {
  return std::pow(10.0f, db / 20.0f);
}

Compressor makeCompressor(float threshold, float ratio, float knee, double attackMs,
                          double releaseMs) {
  Compressor c;
  c.setAttackMs(attackMs);
  c.setReleaseMs(releaseMs);
  c.prepare(kRate);
  c.setThresholdDb(threshold);
  c.setRatio(ratio);
  c.setKneeDb(knee);
  return c;
}

} // namespace

TEST(GainComputer, StaticCurveAroundTheKnee) {
  const struct {
    float ratio, knee, level, expected;
  } cases[] = {
      {4.0f, 6.0f, -6.0f, -9.0f},     // 12 dB over: (1/4 - 1) * 12
      {4.0f, 6.0f, -16.0f, -1.5625f}, // inside the knee: -0.75 * 5^2 / 12
      {4.0f, 6.0f, -21.0f, 0.0f},     // at the knee's lower edge
      {4.0f, 6.0f, -15.0f, -2.25f},   // at the upper edge both branches meet
      {4.0f, 6.0f, -60.0f, 0.0f},     // far below
      {0.5f, 6.0f, 0.0f, 0.0f},       // a ratio below 1 is 1: no compression
      {4.0f, -2.0f, -17.0f, -0.75f},  // a negative knee is a hard knee
      {4.0f, -2.0f, -18.5f, 0.0f},    // ... with nothing below the threshold
      {std::numeric_limits<float>::quiet_NaN(), 6.0f, 0.0f, 0.0f}, // NaN ratio is 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "ratio " << c.ratio << " knee " << c.knee << " level " << c.level);
    GainComputer computer;
    computer.setThresholdDb(-18.0f);
    computer.setRatio(c.ratio);
    computer.setKneeDb(c.knee);
    EXPECT_NEAR(computer.computeGainReductionDb(c.level), c.expected, 1e-5f);
  }
}

TEST(EnvelopeFollower, RisesWithTheAttackAndFallsWithTheRelease) {
  EnvelopeFollower follower;
  follower.setAttackMs(1.0);
  follower.setReleaseMs(1000.0);
  follower.prepare(kRate);
  for (int i = 0; i < 480; ++i) // 10 ms = ten attack time constants
    follower.processSample(10.0f);
  EXPECT_NEAR(follower.getCurrentValue(), 10.0f, 1e-3f);
  for (int i = 0; i < 480; ++i) // 10 ms of a release of 1 s: about 1 % down
    follower.processSample(0.0f);
  EXPECT_NEAR(follower.getCurrentValue(), 10.0f * std::exp(-0.01f), 1e-3f);

  // Times of 0 follow at once; the coefficient is e^(-1 / (t * fs)).
  EXPECT_EQ(follower.coefficientForTime(0.0), 0.0f);
  EXPECT_EQ(follower.coefficientForTime(-3.0), 0.0f);
  EXPECT_FLOAT_EQ(follower.coefficientForTime(10.0), std::exp(-1.0f / 480.0f));
  follower.setAttackMs(0.0);
  follower.reset();
  EXPECT_EQ(follower.processSample(7.0f), 7.0f);
}

TEST(Compressor, TwelveDecibelsOverAtRatioFourSettlesAtNineDecibels) {
  Compressor compressor = makeCompressor(-18.0f, 4.0f, 6.0f, 10.0, 100.0);
  // Left 12 dB over the threshold, right much quieter: the gain is linked to the louder side.
  std::vector<float> left(48000, dbToGain(-6.0f)), right(48000, -dbToGain(-30.0f));
  compressor.process(left, right);
  EXPECT_NEAR(compressor.getCurrentGainReductionDb(), -9.0f, 1e-3f);
  EXPECT_NEAR(left.back(), dbToGain(-15.0f), 1e-5f);
  EXPECT_NEAR(right.back(), -dbToGain(-39.0f), 1e-6f);
}

TEST(Compressor, MakeUpGainAndItsSilenceLimit) {
  const struct {
    float makeupDb, expectedGain;
  } cases[] = {{0.0f, 1.0f},
               {6.0f, dbToGain(6.0f)},
               {-99.0f, dbToGain(-99.0f)},
               {-100.0f, 0.0f},
               {-400.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.makeupDb);
    Compressor compressor = makeCompressor(-18.0f, 4.0f, 6.0f, 10.0, 100.0);
    compressor.setMakeupGainDb(c.makeupDb);
    std::vector<float> mono(256, dbToGain(-40.0f)); // far below the threshold
    compressor.process(mono);
    const float expected = dbToGain(-40.0f) * c.expectedGain;
    EXPECT_NEAR(mono.back(), expected, 1e-5f * expected);
    EXPECT_EQ(compressor.getCurrentGainReductionDb(), 0.0f);
  }
}

TEST(Compressor, AnInfiniteOrMissingSampleDoesNotStickTheGain) {
  Compressor compressor = makeCompressor(-18.0f, 4.0f, 6.0f, 1.0, 20.0);
  std::vector<float> burst{std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), 0.5f};
  compressor.process(burst);
  std::vector<float> quiet(48000, dbToGain(-40.0f)); // 1 s of a quiet signal
  compressor.process(quiet);
  EXPECT_TRUE(std::isfinite(compressor.getCurrentGainReductionDb()));
  EXPECT_NEAR(quiet.back(), dbToGain(-40.0f), 1e-6f);
}

TEST(Compressor, ResetForgetsTheEnvelopeAndProcessingAllocatesNothing) {
  Compressor compressor = makeCompressor(-18.0f, 4.0f, 6.0f, 10.0, 100.0);
  std::vector<float> left(4800, 1.0f), right(4800, 1.0f);
  {
    norva::testing::AllocationGuard guard;
    compressor.process(left, right);
    EXPECT_EQ(guard.violations(), 0);
  }
  EXPECT_LT(compressor.getCurrentGainReductionDb(), -10.0f);
  compressor.reset();
  EXPECT_EQ(compressor.getCurrentGainReductionDb(), 0.0f);
  std::vector<float> one{1.0f};
  compressor.process(one);
  EXPECT_GT(one[0], 0.99f); // the first sample after a reset is hardly reduced (10 ms attack)
}
