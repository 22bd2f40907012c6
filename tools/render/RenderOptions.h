// The command line of norva-corvel-render.
#pragma once

#include "tools/common/AudioFile.h"
#include "tools/render/BatchOptions.h"

#include <string>
#include <utility>
#include <vector>

namespace norva::tools::render {

// What was asked for on the command line.
struct Options {
  std::string input;           // the MIDI file
  std::string output;          // the output file (its extension names the type), "-" for stdout
  double sampleRate = 48000.0; // 44100, 48000 or 96000
  SampleFormat format = SampleFormat::pcm24;            // sample format of the file
  std::string preset;                                   // a preset name, empty for none
  std::vector<std::pair<std::string, std::string>> set; // parameter id and value text
  std::string stateFile;                                // a saved state, empty for none
  std::string tuningFile;                               // a Scala scale (.scl), empty for none
  std::string mappingFile;          // its keyboard mapping (.kbm), empty for the default mapping
  double tailThresholdDb = -80.0;   // the tail ends when the sound stays below this level
  double maxTailSeconds = 30.0;     // the tail after the song's end lasts at most this long
  double maxLengthSeconds = 3600.0; // longest rendering: a longer song is refused
  bool listPresets = false;         // print the presets instead of rendering
  bool listParameters = false;      // print the parameters instead of rendering
  bool help = false;                // print the usage instead of rendering
  bool timing = false;              // report start-up time and speed on stderr
  BatchOptions batch;               // many inputs into an output folder
};

// The usage text printed by --help.
const char* usageText();

// A duration as the renderer shows it: "42.5 s", "3:07" or "1:02:03".
std::string formatDuration(double seconds);

// Reads the arguments into `options`. Returns an empty string on success, else a one-line
// error message.
std::string parseOptions(int argc, const char* const* argv, Options& options);

} // namespace norva::tools::render
