#include "piano/body/OutputStage.h"

#include "dsp/filters/OnePole.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace norva::piano {
namespace {

using dsp::filters::FilterType;

// The tone bands: shape, frequency and q.
struct Band {
  FilterType shape;
  double frequencyHz;
  double q;
};
constexpr std::array<Band, OutputStage::kBands> kBandTable{{
    {FilterType::lowShelf, 120.0, 0.7},
    {FilterType::peaking, 900.0, 0.8},
    {FilterType::highShelf, 3500.0, 0.7},
}};

// A gain no band was designed for, so that the first block designs all of them.
constexpr float kUndesigned = 999.0f;
// A band within this many dB of 0 is skipped.
constexpr float kActiveDb = 0.05f;
// A band is redesigned when its gain moves by this many dB.
constexpr float kRedesignDb = 0.01f;
// Knee of the output compressor, dB.
constexpr float kKneeDb = 6.0f;
// Time constant of the volume glide, s.
constexpr double kVolumeGlideSeconds = 0.02;

// The volume's linear target.
float volumeTarget(const OutputStage::Settings& settings) noexcept {
  return static_cast<float>(std::pow(10.0, static_cast<double>(settings.volumeDb) / 20.0));
}

// One sample of the volume glide.
inline float glide(float gain, float target, float step) noexcept {
  dsp::filters::OnePoleState state{gain};
  return state.smooth(target, step);
}

} // namespace

OutputStage::OutputStage() {
  designedGainDb.fill(kUndesigned);
}

void OutputStage::prepare(double newSampleRate) noexcept {
  sampleRate = newSampleRate;
  compressor.prepare(newSampleRate);
  compressor.setKneeDb(kKneeDb);
  designedGainDb.fill(kUndesigned);
  states.fill({});
  compressor.reset();
  publish(0.0f);
}

void OutputStage::reset() noexcept {
  states.fill({});
  compressor.reset();
  publish(0.0f);
}

void OutputStage::updateFilters(const Settings& settings) noexcept {
  const std::array<float, kBands> gains{settings.eqLowDb, settings.eqMidDb, settings.eqHighDb};
  for (std::size_t band = 0; band < kBands; ++band) {
    const float gain = gains[band];
    if (!(std::abs(gain - designedGainDb[band]) >= kRedesignDb))
      continue;
    designedGainDb[band] = gain;
    bandActive[band] = std::abs(gain) > kActiveDb;
    const Band& b = kBandTable[band];
    bands[band] = dsp::filters::toFloat(
        dsp::filters::designOrPass(b.shape, sampleRate, b.frequencyHz, b.q, gain));
  }
}

void OutputStage::process(juce::AudioBuffer<float>& buffer, int numSamples,
                          const Settings& settings) noexcept {
  const int count = std::min(numSamples, buffer.getNumSamples());
  if (buffer.getNumChannels() < 2 || count < 1)
    return;
  float* left = buffer.getWritePointer(0);
  float* right = buffer.getWritePointer(1);

  updateFilters(settings);
  for (std::size_t band = 0; band < kBands; ++band) {
    if (!bandActive[band])
      continue;
    const auto length = static_cast<std::size_t>(count);
    for (std::size_t channel = 0; channel < 2; ++channel) {
      dsp::filters::BiquadStateF& state = states[channel * kBands + band];
      state.process({channel == 0 ? left : right, length}, bands[band]);
      state.settle();
    }
  }

  if (settings.compressorOn) {
    setUpCompressor(settings);
    const auto length = static_cast<std::size_t>(count);
    compressor.process(std::span<float>(left, length), std::span<float>(right, length));
    publish(compressor.getCurrentGainReductionDb());
  } else {
    publish(0.0f);
  }
  compressorWasOn = settings.compressorOn;

  // One-pole glide towards the volume with a 20 ms time constant.
  const float target = volumeTarget(settings);
  const float step = volumeStep();
  float gain = volumeGain;
  for (int i = 0; i < count; ++i) {
    gain = glide(gain, target, step);
    left[i] *= gain;
    right[i] *= gain;
  }
  volumeGain = gain;
}

void OutputStage::setUpCompressor(const Settings& settings) noexcept {
  // Switched on after being off: start from no gain reduction, not from a stale envelope.
  if (!compressorWasOn)
    compressor.reset();
  compressor.setThresholdDb(settings.thresholdDb);
  compressor.setRatio(settings.ratio);
  compressor.setAttackMs(static_cast<double>(settings.attackMs));
  compressor.setReleaseMs(static_cast<double>(settings.releaseMs));
  compressor.setMakeupGainDb(settings.makeupDb);
}

float OutputStage::volumeStep() const noexcept {
  return dsp::filters::smoothingForTime(kVolumeGlideSeconds, sampleRate);
}

bool OutputStage::passQuiet(const Settings& settings) noexcept {
  updateFilters(settings);
  for (std::size_t band = 0; band < kBands; ++band)
    if (bandActive[band])
      for (std::size_t channel = 0; channel < 2; ++channel)
        if (!states[channel * kBands + band].atRest())
          return false;
  // The glide has settled when a step no longer moves the gain (it stops within a rounding
  // step of its target and stays there).
  if (glide(volumeGain, volumeTarget(settings), volumeStep()) != volumeGain)
    return false;
  if (settings.compressorOn) {
    setUpCompressor(settings);
    if (!compressor.restsAtSilence())
      return false;
  }
  publish(0.0f);
  compressorWasOn = settings.compressorOn;
  return true;
}

} // namespace norva::piano
