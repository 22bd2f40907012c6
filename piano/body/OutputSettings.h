// The output stage's part of the player's settings: tone control, compressor and volume.
#pragma once

namespace norva::piano {

// The output settings of one block, filled by the processor.
struct OutputSettings {
  float eqLowDb = 0.0f;       // low shelf gain, dB
  float eqMidDb = 0.0f;       // mid peak gain, dB
  float eqHighDb = 0.0f;      // high shelf gain, dB
  bool compressorOn = false;  // compressor switch
  float thresholdDb = -18.0f; // compressor threshold, dB
  float ratio = 3.0f;         // compressor ratio
  float attackMs = 15.0f;     // compressor attack, ms
  float releaseMs = 200.0f;   // compressor release, ms
  float makeupDb = 0.0f;      // compressor make-up gain, dB
  float volumeDb = 0.0f;      // output volume, dB
};

} // namespace norva::piano
