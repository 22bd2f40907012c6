/*
 * Exercises OutputStage, which processes a stereo buffer in place under a Settings value, applying
 * three tone bands, a compressor and a gliding volume. Each test calls prepare with the rate
 * before the first process call, then checks the processed samples or the state read back through
 * isBandActive, getGainReductionDb and getVolumeGain. The checks cover exact pass-through at
 * neutral settings, mono buffers and empty blocks, band gains at their design frequencies,
 * compressor reduction, volume glide and that processing allocates nothing. Deterministic noise
 * and sine buffers serve as inputs.
 */
#include "piano/body/OutputStage.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

using norva::piano::OutputStage;

namespace {

// At this rate a 20 ms time constant is 960 samples.
constexpr double kRate = 48000.0;

// A stereo buffer of deterministic noise in -0.5..0.5 (left and right differ).
juce::AudioBuffer<float> noise(int samples) {
  juce::AudioBuffer<float> buffer(2, samples);
  // A fixed seed makes every call return the same buffer, and because the state carries on from
  // left to right, the two channels differ.
  std::uint32_t state = 0x1234567u;
  for (int channel = 0; channel < 2; ++channel)
    for (int i = 0; i < samples; ++i) {
      // The three xorshift steps keep a nonzero state nonzero, so the sequence never sticks at
      // zero.
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Dividing by 2^32 maps the state into 0..1, and subtracting 0.5 centres it.
      buffer.setSample(channel, i, static_cast<float>(state) / 4294967296.0f - 0.5f);
    }
  return buffer;
}

// A sine of amplitude 0.1 on both channels.
juce::AudioBuffer<float> sine(double frequencyHz, int samples) {
  juce::AudioBuffer<float> buffer(2, samples);
  for (int i = 0; i < samples; ++i) {
    const auto v = static_cast<float>(
        0.1 * std::sin(2.0 * std::numbers::pi * frequencyHz * static_cast<double>(i) / kRate));
    buffer.setSample(0, i, v);
    buffer.setSample(1, i, v);
  }
  return buffer;
}

// Level of a channel relative to a reference, in dB, over the last `samples` samples.
double tailGainDb(const juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& reference,
                  int channel, int samples) {
  double energy = 0.0, referenceEnergy = 0.0;
  // Only the last `samples` samples are summed, so the filter's start-up transient is left out.
  // Both buffers must be at least that long. For example, four times the reference energy gives
  // 10·log10(4) ≈ 6.02 dB.
  for (int i = buffer.getNumSamples() - samples; i < buffer.getNumSamples(); ++i) {
    energy += std::pow(static_cast<double>(buffer.getSample(channel, i)), 2.0);
    referenceEnergy += std::pow(static_cast<double>(reference.getSample(channel, i)), 2.0);
  }
  return 10.0 * std::log10(energy / referenceEnergy);
}

// Compares floats exactly and only on the first two channels, so any change at all, even rounding,
// fails it.
bool sameSamples(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
  for (int channel = 0; channel < 2; ++channel)
    for (int i = 0; i < a.getNumSamples(); ++i)
      if (a.getSample(channel, i) != b.getSample(channel, i))
        return false;
  return true;
}

} // namespace

TEST(OutputStage, NeutralSettingsLeaveTheSignalUntouched) {
  OutputStage stage;
  stage.prepare(kRate);
  OutputStage::Settings neutral;
  const auto input = noise(4096);

  // process works in place, so a copy is processed and `input` is kept for comparison.
  auto first = input;
  stage.process(first, first.getNumSamples(), neutral);
  EXPECT_TRUE(sameSamples(first, input));

  // After a block with the tone bands in use, bands back at 0 dB are bypassed again.
  OutputStage::Settings shaped = neutral;
  shaped.eqLowDb = 6.0f;
  shaped.eqMidDb = -3.0f;
  shaped.eqHighDb = 0.04f; // within 0.05 dB: never filtered
  auto scratch = noise(256);
  stage.process(scratch, 256, shaped);
  EXPECT_TRUE(stage.isBandActive(0));
  EXPECT_TRUE(stage.isBandActive(1));
  EXPECT_FALSE(stage.isBandActive(2));
  auto again = input;
  stage.process(again, again.getNumSamples(), neutral);
  EXPECT_TRUE(sameSamples(again, input));
  // With the compressor off, the reported reduction is exactly zero.
  EXPECT_EQ(stage.getGainReductionDb(), 0.0f);
}

TEST(OutputStage, MonoBuffersAndEmptyBlocksAreLeftAlone) {
  OutputStage stage;
  stage.prepare(kRate);
  OutputStage::Settings loud;
  loud.volumeDb = 12.0f;
  loud.eqMidDb = 6.0f;
  juce::AudioBuffer<float> mono(1, 64);
  mono.clear();
  mono.setSample(0, 3, 0.5f);
  // Even at +12 dB volume and a mid boost, a single-channel buffer comes back unchanged.
  stage.process(mono, 64, loud);
  EXPECT_EQ(mono.getSample(0, 3), 0.5f);
  EXPECT_EQ(mono.getSample(0, 4), 0.0f);

  auto stereo = noise(64);
  const auto before = stereo;
  stage.process(stereo, 0, loud);
  EXPECT_TRUE(sameSamples(stereo, before));
  // A zero-sample block leaves the volume glide where it started, at unity.
  EXPECT_EQ(stage.getVolumeGain(), 1.0f);
}

TEST(OutputStage, ToneBandsReachTheirGainsAtTheirDesignFrequencies) {
  // A shelf gives half its gain (in dB) at its corner frequency and the full gain far beyond
  // it; the mid band peaks at its centre.
  const struct {
    const char* what;
    float low, mid, high;
    double frequencyHz;
    double expectedDb;
  } cases[] = {
      {"low shelf at its corner", 8.0f, 0.0f, 0.0f, 120.0, 4.0},
      {"low shelf far below", -10.0f, 0.0f, 0.0f, 15.0, -10.0},
      {"mid peak at its centre", 0.0f, 6.0f, 0.0f, 900.0, 6.0},
      {"mid cut at its centre", 0.0f, -12.0f, 0.0f, 900.0, -12.0},
      {"high shelf at its corner", 0.0f, 0.0f, -6.0f, 3500.0, -3.0},
      {"high shelf far above", 0.0f, 0.0f, 12.0f, 20000.0, 12.0},
      {"all three, far from every band", 0.5f, 0.5f, 0.5f, 8.0, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OutputStage stage;
    stage.prepare(kRate);
    OutputStage::Settings settings;
    settings.eqLowDb = c.low;
    settings.eqMidDb = c.mid;
    settings.eqHighDb = c.high;
    // Four seconds of sine are played and only the last second is measured, which leaves the
    // filters time to settle.
    const auto input = sine(c.frequencyHz, 4 * 48000);
    auto buffer = input;
    for (int start = 0; start < buffer.getNumSamples(); start += 512) {
      // Each block points into `buffer`'s own channel memory at offset `start`, so processing it
      // in place writes into `buffer`. 192000 is exactly 375 blocks of 512.
      juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, start, 512);
      stage.process(block, 512, settings);
    }
    for (int channel = 0; channel < 2; ++channel)
      EXPECT_NEAR(tailGainDb(buffer, input, channel, 48000), c.expectedDb, 0.02);
  }
}

TEST(OutputStage, CompressorPublishesItsGainReductionAndStartsFreshWhenSwitchedOn) {
  OutputStage stage;
  stage.prepare(kRate);
  OutputStage::Settings settings;
  settings.compressorOn = true;
  settings.thresholdDb = -18.0f;
  settings.ratio = 4.0f;
  settings.attackMs = 5.0f;
  settings.releaseMs = 50.0f;
  // 12 dB above the threshold, constant level: 9 dB of reduction with the 6 dB knee.
  const float level = std::pow(10.0f, -6.0f / 20.0f);
  juce::AudioBuffer<float> buffer(2, 256);
  // 100 blocks of 256 samples are about 533 ms, which is many attack and release times, so the
  // envelope has settled. The buffer is refilled each block because process overwrites it.
  for (int block = 0; block < 100; ++block) {
    for (int channel = 0; channel < 2; ++channel)
      juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), level, 256);
    stage.process(buffer, 256, settings);
  }
  EXPECT_NEAR(stage.getGainReductionDb(), -9.0f, 1e-3f);
  // The output sits at -6 dB input minus 9 dB of reduction, which is -15 dB.
  EXPECT_NEAR(buffer.getSample(0, 255), std::pow(10.0f, -15.0f / 20.0f), 1e-5f);

  settings.compressorOn = false;
  // A single block with the compressor off is enough to clear the published reduction.
  stage.process(buffer, 256, settings);
  EXPECT_EQ(stage.getGainReductionDb(), 0.0f);

  // Switched on again: the envelope starts from nothing, not from the 9 dB it had.
  settings.compressorOn = true;
  juce::AudioBuffer<float> one(2, 1);
  one.setSample(0, 0, level);
  one.setSample(1, 0, level);
  stage.process(one, 1, settings);
  // After only one sample, a fresh envelope has barely moved, so the reduction stays under 0.1 dB.
  EXPECT_GT(stage.getGainReductionDb(), -0.1f);
}

TEST(OutputStage, VolumeGlidesWithA20MillisecondTimeConstantWhateverTheBlockSize) {
  std::vector<float> reference;
  // The first block size, 1, sets the reference curve, and every other size must reproduce it bit
  // for bit.
  for (const int blockSize : {1, 64, 256, 1000}) {
    SCOPED_TRACE(blockSize);
    OutputStage stage;
    stage.prepare(kRate);
    OutputStage::Settings settings;
    settings.volumeDb = -20.0f;
    juce::AudioBuffer<float> buffer(2, 9600); // 200 ms of ones
    for (int channel = 0; channel < 2; ++channel)
      juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 1.0f, 9600);
    for (int start = 0; start < 9600; start += blockSize) {
      // The last block is shorter when 9600 is not a multiple of the size: for 1000 it is 600, and
      // for 256 it is 128.
      const int count = std::min(blockSize, 9600 - start);
      juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, start, count);
      stage.process(block, count, settings);
    }
    // After one time constant (960 samples) the gain has gone 63 % of the way to 0.1.
    EXPECT_NEAR(buffer.getSample(0, 959), 0.1f + 0.9f * std::exp(-1.0f), 1e-3f);
    // After 200 ms, ten time constants, the remaining distance is 0.9·e^-10 ≈ 4e-5, which is
    // within 1e-4.
    EXPECT_NEAR(buffer.getSample(1, 9599), 0.1f, 1e-4f);
    std::vector<float> gains(buffer.getReadPointer(0), buffer.getReadPointer(0) + 9600);
    if (reference.empty())
      reference = gains;
    else
      EXPECT_EQ(gains, reference);
  }
}

TEST(OutputStage, ProcessingAllocatesNothing) {
  OutputStage stage;
  stage.prepare(kRate);
  OutputStage::Settings settings;
  settings.eqLowDb = 3.0f;
  settings.eqMidDb = -2.0f;
  settings.eqHighDb = 4.0f;
  settings.compressorOn = true;
  settings.volumeDb = -6.0f;
  auto buffer = noise(512);
  // The guard counts from here, so both the eight process calls and the reset are covered.
  norva::testing::AllocationGuard guard;
  for (int block = 0; block < 8; ++block) {
    // eqHighDb steps from 4.5 to 8 dB, so the high band's coefficients are recomputed inside the
    // guarded region.
    settings.eqHighDb += 0.5f; // a redesign every block
    stage.process(buffer, 512, settings);
  }
  stage.reset();
  EXPECT_EQ(guard.violations(), 0);
}
