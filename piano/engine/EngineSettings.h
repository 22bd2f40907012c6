// The engine's part of the player's settings, handed over once a block.
#pragma once

namespace norva::piano {

// What the player sets on the engine beside the model and the voicing.
struct EngineSettings {
  double velocityCurve = 1.0; // exponent of the velocity-to-hammer-speed curve
  float width = 0.7f;         // stereo width, 0..1
  float position = 0.5f;      // listening position across the keyboard, 0..1
  float distance = 0.35f;     // microphone distance, 0 close .. 1 far
  float warmth = 0.5f;        // soundboard warmth, 0..1
  float bassDb = 0.0f;        // bass string level, dB
  float trebleDb = 0.0f;      // treble string level, dB
  float dynamics = 1.0f;      // touch dynamics, 0.25..4
  float actionNoise = 1.0f;   // level of the action noises, 0..4
};

} // namespace norva::piano
