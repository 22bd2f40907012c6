// Offline rendering of a MIDI song through the whole instrument as a listener hears it:
// engine, instrument body and output stage, driven the way the processor drives them.
#pragma once

#include "piano/InstrumentBody.h"
#include "piano/MidiSong.h"
#include "piano/ModelKind.h"
#include "piano/OutputStage.h"
#include "piano/PianoModel.h"

#include <functional>
#include <vector>

namespace norva::piano {

// Everything a render uses besides the song. The defaults are those of the parameter set.
struct SongRenderSettings {
  double sampleRate = 48000.0;             // Hz
  ModelKind model = ModelKind::smallGrand; // instrument model
  double maxTailSeconds = 8.0;             // longest ring-out after the last event, s
  Voicing voicing;                         // hammer, string and damping factors
  double velocityCurve = 1.0;              // "velocityCurve"
  float warmth = 0.5f;                     // "warmth"
  float micPosition = 0.5f;                // "micPosition"
  float dynamics = 1.4f;                   // "dynamics"
  float actionNoise = 1.0f;                // "actionNoise"
  float trebleLevelDb = 4.0f;              // "trebleLevel"
  float bassLevelDb = 0.0f;                // "bassLevel"
  double roomSize = 0.4;                   // "roomSize"
  Perspective perspective;                 // soundboard, distance, width, room, lid
  OutputStage::Settings output;            // tone, compressor, volume
};

// A rendered stereo signal.
struct RenderedSong {
  std::vector<float> left;  // left channel
  std::vector<float> right; // right channel
};

// Plays the song: events at their sample times, the audio in 256-sample blocks, each cut into
// pieces at the events and finished by the output stage. Waits until the body's responses
// are in place before the first block, so the same song and settings always give the same
// samples. The render ends once the output has stayed below -100 dBFS for 0.1 s after the
// last event, or at the longest tail. `progress` (if set) gets the fraction done now and then.
// Throws std::invalid_argument for a rate that is not positive or an unknown model.
RenderedSong renderSong(const MidiSong& song, const SongRenderSettings& settings,
                        const std::function<void(double)>& progress = {});

} // namespace norva::piano
