// The command line of norva-corvel-render.
#pragma once

#include "tools/common/WavFile.h"

#include <string>
#include <utility>
#include <vector>

namespace norva::tools::render {

// What was asked for on the command line.
struct Options {
  std::string input;                                    // the MIDI file
  std::string output;                                   // the WAV file
  double sampleRate = 48000.0;                          // 44100, 48000 or 96000
  WavFormat format = WavFormat::pcm24;                  // sample format of the file
  std::string preset;                                   // a preset name, empty for none
  std::vector<std::pair<std::string, std::string>> set; // parameter id and value text
  std::string stateFile;                                // a saved state, empty for none
  double tailThresholdDb = -80.0; // the tail ends when the sound stays below this level
  double maxTailSeconds = 30.0;   // the tail after the song's end lasts at most this long
  bool listPresets = false;       // print the presets instead of rendering
  bool listParameters = false;    // print the parameters instead of rendering
  bool help = false;              // print the usage instead of rendering
  bool timing = false;            // report start-up time and speed on stderr
};

// The usage text printed by --help.
const char* usageText();

// Reads the arguments into `options`. Returns an empty string on success, else a one-line
// error message.
std::string parseOptions(int argc, const char* const* argv, Options& options);

} // namespace norva::tools::render
