// The same piano at every sample rate: single notes of every model through the whole chain
// with the default settings, measured as a listener hears them (the two channels' power
// spectra summed), agree with 48 kHz in level per octave band and in spectral centroid, in
// the stroke's first 100 ms and in the ringing from 0.1 to 1 s.
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include "piano/processor/PianoParameters.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace norva::piano {
namespace {

using testing::setParameter;

constexpr int kBlock = 512;
constexpr double kNoteSeconds = 1.0;
// Octave bands centred on 31.25 Hz .. 16 kHz.
constexpr std::size_t kBands = 10;
constexpr double kLowestCentre = 31.25;
// Bands this far below a note's strongest band are left out of the comparison.
constexpr double kBandRangeDb = 40.0;
// The agreement sought in every band and for every note, and the shares of the comparisons
// that reach it today; no comparison may stray further than the outer limits. What is left is
// mostly the top two octaves at velocity 127 above 4 kHz, where the strings alone agree and
// the body's output does not yet.
constexpr double kBandToleranceDb = 0.5;
constexpr double kCentroidToleranceOctaves = 0.1;
constexpr double kBandShareWithin = 0.98;
constexpr double kCentroidShareWithin = 0.99;
constexpr double kBandLimitDb = 3.0;
constexpr double kCentroidLimitOctaves = 0.2;
// The centroid counts what a listener hears: up to 20 kHz.
constexpr double kCentroidLimitHz = 20000.0;

struct Window {
  double from, to; // seconds after the stroke
  const char* name;
};
constexpr std::array<Window, 2> kWindows{{{0.0, 0.1, "first 100 ms"}, {0.1, 1.0, "0.1 to 1 s"}}};

// Band powers (linear) and the centroid (octaves above 1 Hz) of one window of a stereo sound.
struct Spectrum {
  std::array<double, kBands> bands{};
  double centroidOctaves = 0.0;
};

Spectrum spectrumOf(const juce::AudioBuffer<float>& audio, double rate, const Window& window) {
  const auto from = static_cast<int>(std::lround(window.from * rate));
  const int count = static_cast<int>(std::lround(window.to * rate)) - from;
  int order = 1;
  while ((1 << order) < count)
    ++order;
  const int size = 1 << order;
  juce::dsp::FFT fft(order);
  std::vector<float> power(static_cast<std::size_t>(size / 2 + 1), 0.0f);
  std::vector<float> data(static_cast<std::size_t>(2 * size));
  for (int channel = 0; channel < 2; ++channel) {
    std::fill(data.begin(), data.end(), 0.0f);
    const float* x = audio.getReadPointer(channel, from);
    for (int i = 0; i < count; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * (i + 0.5) / count);
      data[static_cast<std::size_t>(i)] = static_cast<float>(x[i] * hann);
    }
    fft.performFrequencyOnlyForwardTransform(data.data(), true);
    for (std::size_t k = 0; k < power.size(); ++k)
      power[k] += data[k] * data[k];
  }
  Spectrum spectrum;
  double weighted = 0.0, total = 0.0;
  const double spacing = rate / size;
  for (std::size_t k = 1; k < power.size(); ++k) {
    const double f = static_cast<double>(k) * spacing;
    // By Parseval's theorem the bins of the zero-padded transform sum to size * count times
    // the mean power of the window.
    const double p = power[k] / (static_cast<double>(size) * count);
    // Each bin stands for the cell of frequencies around it; a cell that straddles a band edge
    // counts in both bands by its share, so that the bands do not depend on where the bins fall
    // (their spacing differs with the rate).
    for (std::size_t band = 0; band < kBands; ++band) {
      const double centre = kLowestCentre * std::exp2(static_cast<double>(band));
      const double overlap = std::min(f + 0.5 * spacing, centre * M_SQRT2) -
                             std::max(f - 0.5 * spacing, centre / M_SQRT2);
      if (overlap > 0.0)
        spectrum.bands[band] += p * overlap / spacing;
    }
    if (f <= kCentroidLimitHz) {
      weighted += f * p;
      total += p;
    }
  }
  spectrum.centroidOctaves = total > 0.0 ? std::log2(weighted / total) : 0.0;
  return spectrum;
}

// One note of one model at one rate: a processor for each model and rate plays the notes in
// the same order, silenced between them.
class NotePlayer {
public:
  NotePlayer(int model, double sampleRate) : rate(sampleRate) {
    setParameter(processor, paramId::model, static_cast<float>(model));
    processor.setPlayConfigDetails(0, 2, rate, kBlock);
    processor.prepareToPlay(rate, kBlock);
    EXPECT_TRUE(processor.getBody().responsesReady());
  }

  juce::AudioBuffer<float> play(int key, int velocity) {
    processor.getEngine().reset();
    processor.getBody().reset();
    processor.getOutputStage().reset();
    return testing::renderInBlocks(
        processor, static_cast<int>(std::lround(kNoteSeconds * rate)), kBlock,
        [&](juce::MidiBuffer& midi, int start, int) {
          if (start == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(velocity)), 0);
        });
  }

  const double rate;

private:
  testing::ScopedConfigFolder config;
  PianoProcessor processor;
};

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' build runs about twenty times slower: a few keys of one model there.
constexpr int kModels = 1;
constexpr int kKeyStep = 21;
const std::vector<double> kRates{44100.0, 96000.0};
const std::vector<int> kVelocities{80};
#else
constexpr int kModels = 3;
constexpr int kKeyStep = 3;
const std::vector<double> kRates{44100.0, 88200.0, 96000.0, 192000.0};
const std::vector<int> kVelocities{30, 80, 127};
#endif

class SampleRateTest : public ::testing::TestWithParam<int> {};

TEST_P(SampleRateTest, NotesSoundTheSameAtEveryRate) {
  const int model = GetParam();
  NotePlayer reference(model, kReferenceRate);
  std::vector<std::unique_ptr<NotePlayer>> players;
  for (const double rate : kRates)
    players.push_back(std::make_unique<NotePlayer>(model, rate));
  std::vector<double> bandDifferences, centroidShifts;
  for (int key = 21; key <= 108; key += kKeyStep)
    for (const int velocity : kVelocities) {
      const juce::AudioBuffer<float> ours = reference.play(key, velocity);
      for (auto& player : players) {
        const juce::AudioBuffer<float> theirs = player->play(key, velocity);
        for (const Window& window : kWindows) {
          const Spectrum a = spectrumOf(ours, kReferenceRate, window);
          const Spectrum b = spectrumOf(theirs, player->rate, window);
          const double strongest = *std::max_element(a.bands.begin(), a.bands.end());
          for (std::size_t band = 0; band < kBands; ++band) {
            if (10.0 * std::log10(a.bands[band] / strongest) < -kBandRangeDb)
              continue;
            const double difference = 10.0 * std::log10(b.bands[band] / a.bands[band]);
            bandDifferences.push_back(std::abs(difference));
            EXPECT_LE(std::abs(difference), kBandLimitDb)
                << "key " << key << ", velocity " << velocity << ", " << player->rate << " Hz, "
                << window.name << ", band " << kLowestCentre * std::exp2(static_cast<double>(band))
                << " Hz";
          }
          const double shift = b.centroidOctaves - a.centroidOctaves;
          centroidShifts.push_back(std::abs(shift));
          EXPECT_LE(std::abs(shift), kCentroidLimitOctaves)
              << "key " << key << ", velocity " << velocity << ", " << player->rate << " Hz, "
              << window.name;
        }
      }
    }
  const auto shareWithin = [](const std::vector<double>& values, double limit) {
    return static_cast<double>(std::count_if(values.begin(), values.end(),
                                             [limit](double v) { return v <= limit; })) /
           static_cast<double>(values.size());
  };
  const double bandShare = shareWithin(bandDifferences, kBandToleranceDb);
  const double centroidShare = shareWithin(centroidShifts, kCentroidToleranceOctaves);
  std::printf("model %d: %.1f %% of %zu bands within %.1f dB (worst %.2f dB), %.1f %% of %zu "
              "centroids within %.2f octaves (worst %.3f)\n",
              model, 100.0 * bandShare, bandDifferences.size(), kBandToleranceDb,
              *std::max_element(bandDifferences.begin(), bandDifferences.end()),
              100.0 * centroidShare, centroidShifts.size(), kCentroidToleranceOctaves,
              *std::max_element(centroidShifts.begin(), centroidShifts.end()));
  EXPECT_GE(bandShare, kBandShareWithin);
  EXPECT_GE(centroidShare, kCentroidShareWithin);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, SampleRateTest, ::testing::Range(0, kModels));

} // namespace
} // namespace norva::piano
