// The dense passage the engine and body benchmarks play: all 88 keys struck within 2 seconds,
// bass to treble, with varying velocities, each released at once (the sustain pedal holds
// them), then left to ring.
#pragma once

#include "piano/engine/PianoEngine.h"

namespace norva::bench {

// Seconds between successive strokes.
inline constexpr double kDenseStrikeInterval = 2.0 / 88.0;

// Plays every stroke due by time t (seconds); nextKey counts the keys struck so far.
inline void playDensePassageUntil(piano::PianoEngine& engine, double t, int& nextKey) {
  while (nextKey < 88 && nextKey * kDenseStrikeInterval <= t) {
    const float velocity = 0.4f + 0.5f * static_cast<float>((nextKey * 37) % 88) / 88.0f;
    engine.noteOn(21 + nextKey, velocity);
    engine.noteOff(21 + nextKey, 0.5f);
    ++nextKey;
  }
}

} // namespace norva::bench
