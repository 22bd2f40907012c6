// Plays a loaded song through the piano processor block by block, as a host does, and
// collects the stereo output until the sound has rung out.
#pragma once

#include "piano/processor/PianoProcessor.h"

#include <functional>
#include <vector>

namespace norva::tools::render {

// How the render is driven and when its tail ends.
struct RenderSettings {
  double sampleRate = 48000.0;
  int blockSize = 512;            // samples per processBlock call, a common host setting
  double tailThresholdDb = -80.0; // the tail ends once the output stays below this level
  double quietSeconds = 0.25;     // for this long
  double maxTailSeconds = 30.0;   // or after this long at most
  double maxSeconds = 3600.0;     // and the whole rendering ends here at the latest
};

// The rendered sound.
struct RenderedAudio {
  std::vector<float> left, right;
  double songSeconds = 0.0;       // length of the song part (until the player's end)
  double firstBlockSeconds = 0.0; // wall-clock time at which the first block was done
};

// Renders the song the processor's player holds from its beginning. The processor must be
// prepared with the settings' rate and block size and have its responses in place.
// `progress` is told the fraction done now and then. `since` is the clock reading the
// first-block time is measured from.
RenderedAudio renderSong(piano::PianoProcessor& processor, const RenderSettings& settings,
                         const std::function<void(double)>& progress, double since);

// The wall clock in seconds (monotonic).
double wallSeconds();

} // namespace norva::tools::render
