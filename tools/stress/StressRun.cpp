/*
 * Stress-tests one model. It creates a processor, sets its model parameter and prepares it, then
 * plays a storm block by block: generated MIDI and parameter moves go in, and the output is
 * checked for bad samples and peak levels. Every second of audio the processor's timer is run by
 * hand, so responses follow the moved parameters. Afterwards everything is released and blocks are
 * processed until the engine reports no sounding keys and a block is quiet, or until the limit
 * runs out. The figures are filled in along the way and turned to decibels at the end.
 */
#include "tools/stress/StressRun.h"

#include "piano/processor/PianoProcessor.h"
#include "tools/stress/PlayingGenerator.h"

#include <algorithm>
#include <cmath>

namespace norva::piano::stress {
namespace {

// The level at which a ring-out counts as over, linear (-90 dBFS).
constexpr float kSilent = 3.1623e-5f;
// Responses follow the moved room and warmth once a second of audio, as the processor's timer
// does in real time ten times a second (the synthesis is the slow part of a faster run).
constexpr double kResponseCheckSeconds = 1.0;

// Zero or negative gain gives -200, the same as the default in StressFigures; a gain of 0.5 gives
// about -6.0 dB.
float decibels(float gain) {
  return gain > 0.0f ? 20.0f * std::log10(gain) : -200.0f;
}

// Only the first two channels are read, matching the stereo buffer that runStress builds, so one
// block can count at most 2 × length samples.
std::int64_t unusable(const juce::AudioBuffer<float>& buffer, int length) {
  std::int64_t count = 0;
  for (int channel = 0; channel < 2; ++channel)
    for (int i = 0; i < length; ++i) {
      const int kind = std::fpclassify(buffer.getSample(channel, i));
      count += kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL ? 1 : 0;
    }
  return count;
}

} // namespace

StressFigures runStress(const StressSettings& settings) {
  PianoProcessor processor;
  const int block = settings.blockSize;
  auto* model = processor.getParameterState().getParameter(paramId::model);
  // The model is set before preparing. The generator is given this id as its locked parameter, so
  // the storm never moves the model.
  model->setValueNotifyingHost(model->convertTo0to1(static_cast<float>(settings.model)));
  processor.setPlayConfigDetails(0, 2, settings.sampleRate, block);
  processor.prepareToPlay(settings.sampleRate, block);

  PlayingGenerator generator(Character::storm, settings.seed, settings.sampleRate, paramId::model);
  juce::AudioBuffer<float> buffer(2, block);
  juce::MidiBuffer midi;
  midi.ensureSize(16384);
  StressFigures figures;
  float peakBefore = 0.0f, peakOut = 0.0f;
  // The loop runs in whole blocks, so the storm can run past total. At 5 s and 48 kHz, total is
  // 240000, and with 256-sample blocks that means 938 blocks, or 240128 samples (playedSeconds ≈
  // 5.0027).
  const auto total = static_cast<std::int64_t>(settings.seconds * settings.sampleRate);
  const auto checkEvery = static_cast<std::int64_t>(kResponseCheckSeconds * settings.sampleRate);
  std::int64_t played = 0, sinceCheck = 0;
  for (; played < total; played += block, sinceCheck += block) {
    midi.clear();
    generator.next(processor, midi, block);
    buffer.clear();
    processor.processBlock(buffer, midi);
    figures.unusableSamples += unusable(buffer, block);
    peakOut = std::max(peakOut, buffer.getMagnitude(0, block));
    peakBefore = std::max(peakBefore, processor.takePeakBeforeOutput());
    // sinceCheck grows by one block each pass, so at 48 kHz with 256-sample blocks the timer first
    // runs at 48128 samples (188 blocks) and then every 188 blocks. The ring-out loop never runs
    // it.
    if (sinceCheck >= checkEvery) {
      processor.timerCallback();
      sinceCheck = 0;
    }
  }
  figures.playedSeconds = static_cast<double>(played) / settings.sampleRate;

  midi.clear();
  // The releases go into the first ring-out block only. Clearing midi after each processBlock
  // leaves every later block empty.
  generator.releaseEverything(midi);
  const auto limit = static_cast<std::int64_t>(settings.ringOutLimit * settings.sampleRate);
  for (std::int64_t after = 0; after < limit; after += block) {
    buffer.clear();
    processor.processBlock(buffer, midi);
    midi.clear();
    figures.unusableSamples += unusable(buffer, block);
    peakOut = std::max(peakOut, buffer.getMagnitude(0, block));
    peakBefore = std::max(peakBefore, processor.takePeakBeforeOutput());
    // ringOutSeconds counts whole blocks, so silence in the first block gives 256/48000 ≈ 0.0053
    // s. If neither condition is met before the limit, it stays -1.
    if (processor.getEngine().countSoundingKeys() == 0 && buffer.getMagnitude(0, block) < kSilent) {
      figures.ringOutSeconds = static_cast<double>(after + block) / settings.sampleRate;
      break;
    }
  }
  // This is read whether or not the ring-out ended; after the break it is 0.
  figures.keysStillSounding = processor.getEngine().countSoundingKeys();
  figures.peakBeforeOutputDb = decibels(peakBefore);
  figures.peakOutputDb = decibels(peakOut);
  return figures;
}

} // namespace norva::piano::stress
