// Where the listener stands: the body's part of the player's settings.
#pragma once

namespace norva::piano {

// Where the listener stands, filled by the processor for every block.
struct Perspective {
  float soundboardAmount = 1.0f; // 0..1: share of the board against the direct strings
  float micDistance = 0.35f;     // 0 close .. 1 far
  float width = 0.7f;            // stereo width, 0.7 is the natural width
  float roomAmount = 0.25f;      // 0..1
  float lidOpening = 1.0f;       // 0 closed .. 1 fully open
};

} // namespace norva::piano
