// The last step of every audio block: a three-band tone control, an optional stereo-linked
// compressor and a smoothed output volume, applied in place to channels 0 and 1.
#pragma once

#include "dsp/dynamics/Compressor.h"
#include "dsp/filters/Biquad.h"
#include "piano/body/OutputSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace norva::piano {

// Tone control, compressor and volume. `prepare`, `reset` and `process` run on the audio
// thread (prepare also while audio is stopped); the gain reduction may be read from any thread.
class OutputStage {
public:
  // The output settings of one block, filled by the processor.
  using Settings = OutputSettings;

  // Number of tone bands (low, mid, high).
  static constexpr int kBands = 3;

  OutputStage();

  // Stores the rate, prepares the compressor (6 dB knee), marks every band undesigned and
  // clears all states.
  void prepare(double sampleRate) noexcept;
  // Clears the filter states and the compressor; publishes 0 dB gain reduction.
  void reset() noexcept;
  // Redesigns each band whose gain moved by 0.01 dB or more since its last design.
  void updateFilters(const Settings& settings) noexcept;
  // Processes channels 0 and 1 of the first `numSamples` samples in place; a buffer with
  // fewer than two channels is left untouched.
  void process(juce::AudioBuffer<float>& buffer, int numSamples, const Settings& settings) noexcept;

  // When the stage is at rest (tone filters without state, compressor holding no reduction,
  // volume settled), takes the block's settings as process would and returns true: a silent
  // block then comes out silent and unchanged, so process need not run. Returns false
  // otherwise (the caller then runs process).
  bool passQuiet(const Settings& settings) noexcept;

  // The compressor's gain reduction after the latest block, dB (0 or negative).
  float getGainReductionDb() const noexcept {
    return gainReduction.load(std::memory_order_relaxed);
  }
  // Whether a band (0 low, 1 mid, 2 high) is filtering (its gain is beyond 0.05 dB).
  bool isBandActive(int band) const noexcept { return bandActive[static_cast<std::size_t>(band)]; }
  // The smoothed linear volume gain now.
  float getVolumeGain() const noexcept { return volumeGain; }

private:
  void publish(float db) noexcept { gainReduction.store(db, std::memory_order_relaxed); }
  // Applies the compressor settings of a block (a compressor just switched on starts clear).
  void setUpCompressor(const Settings& settings) noexcept;
  // The volume glide's per-sample coefficient at the prepared rate.
  float volumeStep() const noexcept;

  double sampleRate = 44100.0;
  std::array<dsp::filters::BiquadCoefficientsF, kBands> bands{}; // low, mid, high
  std::array<dsp::filters::BiquadStateF, 2 * kBands> states{};   // the bands left, then right
  std::array<float, kBands> designedGainDb{};
  std::array<bool, kBands> bandActive{};
  dsp::dynamics::Compressor compressor;
  bool compressorWasOn = false;
  float volumeGain = 1.0f;
  std::atomic<float> gainReduction{0.0f};
};

} // namespace norva::piano
