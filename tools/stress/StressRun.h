// A stress run of one model: the storm of PlayingGenerator through the piano processor for a
// while, then everything let go and the instrument left to ring out. Its figures say whether
// the model stayed stable at the edges of its parameter space.
#pragma once

#include "piano/model/ModelKind.h"

#include <cstdint>

namespace norva::piano::stress {

// What a stress run measured.
struct StressFigures {
  double playedSeconds = 0.0;       // seconds of storm played
  float peakBeforeOutputDb = -200;  // highest level handed to the output stage, dBFS
  float peakOutputDb = -200;        // highest level of the output, dBFS
  std::int64_t unusableSamples = 0; // output samples that were NaN, infinite or subnormal
  double ringOutSeconds = -1.0;     // after the release: until no key sounds and the output
                                    // stays below -90 dBFS; -1 when that did not happen
  int keysStillSounding = 0;        // keys sounding when the ring-out limit ran out
};

// The settings of a run.
struct StressSettings {
  ModelKind model = ModelKind::upright;
  double seconds = 5.0;       // storm length
  std::uint32_t seed = 1;     // the generator's seed
  double ringOutLimit = 60.0; // longest ring-out waited for, seconds
  double sampleRate = 48000.0;
  int blockSize = 256;
};

// Plays the run on a new processor (the user's presets and library folder as the program
// finds them) and measures it.
StressFigures runStress(const StressSettings& settings);

} // namespace norva::piano::stress
