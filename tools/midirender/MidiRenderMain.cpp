// norva-corvel-midi-render: plays a standard MIDI file through the whole instrument (engine,
// instrument body with plate and room, output stage) into a WAV file: notes, sustain
// (controller 64, continuous), sostenuto (66) and soft pedal (67). Every setting not given
// on the command line is at the default of its parameter.

#include "piano/MidiSong.h"
#include "piano/SongRender.h"
#include "tools/common/ProgressBar.h"
#include "tools/common/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace norva::piano;

// The parsed command line: the MIDI file, the WAV path, the render settings handed to renderSong,
// and the sample format of the written file.
struct Options {
  std::string input;
  std::string output;
  SongRenderSettings render;
  norva::tools::WavFormat format = norva::tools::WavFormat::pcm24;
  bool normalize = false; // scale the result to a peak of -1 dBFS
};

void printUsage() {
  std::puts(
      "Usage: norva-corvel-midi-render INPUT.mid [options]\n"
      "Plays a standard MIDI file through the piano (engine, body and room, output stage) and\n"
      "writes a stereo WAV file. Settings not given keep their parameter defaults.\n"
      "  -o, --output FILE.wav   output file (default: INPUT with the extension .wav)\n"
      "  --rate R                sample rate: 44100, 48000 (default) or 96000\n"
      "  --model M               small-grand (default), upright or concert-grand\n"
      "  --format F              16, 24 (default) or float\n"
      "  --tail S                longest ring-out after the last event, seconds (default 8)\n"
      "  --normalize             scale the result to a peak of -1 dBFS\n"
      "Listening position:\n"
      "  --mic-distance X        0 close .. 1 far (default 0.35)\n"
      "  --soundboard X          0 direct strings .. 1 soundboard (default 1)\n"
      "  --width X               stereo width 0..1, 0.7 natural (default 0.7)\n"
      "  --room X                room amount 0..1 (default 0.25)\n"
      "  --room-size X           room size 0..1 (default 0.4)\n"
      "  --lid L                 closed, half or open (default open)\n"
      "Output:\n"
      "  --bass DB, --mid DB, --treble DB   tone control, -12..12 dB (default 0)\n"
      "  --compressor            compressor on (threshold -18 dB, ratio 3:1, 15/200 ms)\n"
      "  --volume DB             output volume, -24..12 dB (default 0)\n"
      "  -h, --help              this text");
}

// Prints the message with the tool's name to stderr and returns false, so a parse step can report
// and fail in one statement.
bool fail(const std::string& message) {
  std::fprintf(stderr, "norva-corvel-midi-render: %s\n", message.c_str());
  return false;
}

// Reads a number in [low, high] for an option; false (with a message) when it is not one.
bool number(const std::string& option, const char* text, double low, double high, double& out) {
  // strtod leaves end at text when no digits were read, and short of the terminator when
  // characters follow the number, so both "" and "0.5x" are refused.
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  // The negated range test also refuses NaN, whose comparisons are all false; for example, "--tail
  // 70" reports "--tail must be a number from 0 to 60".
  if (end == text || *end != '\0' || !(value >= low && value <= high)) {
    char range[96];
    std::snprintf(range, sizeof range, " must be a number from %g to %g", low, high);
    return fail(option + range);
  }
  out = value;
  return true;
}

// Walks argv once, left to right, so a later option overrides an earlier one. It returns false
// after printing an error, and --help exits the process with status 0. An option that takes a
// value matches only when a next argument exists, so "--rate" as the last argument falls through
// to the unknown-option error.
bool parse(int argc, char** argv, Options& options) {
  const std::map<std::string, ModelKind> models{{"small-grand", ModelKind::smallGrand},
                                                {"upright", ModelKind::upright},
                                                {"concert-grand", ModelKind::concertGrand}};
  // Lid openings of the lid choices (closed, half open, open).
  const std::map<std::string, float> lids{{"closed", 0.0f}, {"half", 0.6f}, {"open", 1.0f}};
  auto& render = options.render;
  auto& perspective = render.perspective;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Checked before any value is consumed, since each value branch reads argv[++i] and so moves
    // the loop past its value.
    const bool hasValue = i + 1 < argc;
    // Sets a float setting from the next argument within [low, high].
    const auto floatOption = [&](float& target, double low, double high) {
      double value = 0.0;
      // Advancing i here consumes the value, and the option name in any message comes from arg,
      // read before the advance.
      if (!number(arg, argv[++i], low, high, value))
        return false;
      target = static_cast<float>(value);
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      printUsage();
      std::exit(0);
    } else if ((arg == "-o" || arg == "--output") && hasValue) {
      options.output = argv[++i];
    } else if (arg == "--rate" && hasValue) {
      // atof reads only a leading number, so "48k" gives 48 and is refused below; only the three
      // exact rates pass.
      render.sampleRate = std::atof(argv[++i]);
      if (render.sampleRate != 44100.0 && render.sampleRate != 48000.0 &&
          render.sampleRate != 96000.0)
        return fail("the sample rate must be 44100, 48000 or 96000");
    } else if (arg == "--model" && hasValue) {
      const auto found = models.find(argv[++i]);
      if (found == models.end())
        return fail("unknown model '" + std::string(argv[i]) +
                    "' (small-grand, upright or concert-grand)");
      render.model = found->second;
    } else if (arg == "--format" && hasValue) {
      const std::string value = argv[++i];
      // Only these spellings are accepted, and "32" is a second name for float samples.
      if (value == "16")
        options.format = norva::tools::WavFormat::pcm16;
      else if (value == "24")
        options.format = norva::tools::WavFormat::pcm24;
      else if (value == "float" || value == "32")
        options.format = norva::tools::WavFormat::float32;
      else
        return fail("unknown format '" + value + "' (16, 24 or float)");
    } else if (arg == "--tail" && hasValue) {
      if (!number("--tail", argv[++i], 0.0, 60.0, render.maxTailSeconds))
        return false;
    } else if (arg == "--normalize") {
      options.normalize = true;
    } else if (arg == "--mic-distance" && hasValue) {
      if (!floatOption(perspective.micDistance, 0.0, 1.0))
        return false;
    } else if (arg == "--soundboard" && hasValue) {
      if (!floatOption(perspective.soundboardAmount, 0.0, 1.0))
        return false;
    } else if (arg == "--width" && hasValue) {
      if (!floatOption(perspective.width, 0.0, 1.0))
        return false;
    } else if (arg == "--room" && hasValue) {
      if (!floatOption(perspective.roomAmount, 0.0, 1.0))
        return false;
    } else if (arg == "--room-size" && hasValue) {
      // The room size is a double setting, so it is read with number directly rather than through
      // floatOption.
      if (!number(arg, argv[++i], 0.0, 1.0, render.roomSize))
        return false;
    } else if (arg == "--lid" && hasValue) {
      const auto found = lids.find(argv[++i]);
      if (found == lids.end())
        return fail("unknown lid '" + std::string(argv[i]) + "' (closed, half or open)");
      perspective.lidOpening = found->second;
    } else if (arg == "--bass" && hasValue) {
      if (!floatOption(render.output.eqLowDb, -12.0, 12.0))
        return false;
    } else if (arg == "--mid" && hasValue) {
      if (!floatOption(render.output.eqMidDb, -12.0, 12.0))
        return false;
    } else if (arg == "--treble" && hasValue) {
      if (!floatOption(render.output.eqHighDb, -12.0, 12.0))
        return false;
    } else if (arg == "--compressor") {
      render.output.compressorOn = true;
    } else if (arg == "--volume" && hasValue) {
      if (!floatOption(render.output.volumeDb, -24.0, 12.0))
        return false;
    } else if (!arg.empty() && arg[0] != '-' && options.input.empty()) {
      options.input = arg;
    } else {
      return fail("unknown option '" + arg + "' (try --help)");
    }
  }
  if (options.input.empty())
    return fail("no MIDI file given (try --help)");
  if (options.output.empty())
    options.output = std::filesystem::path(options.input).replace_extension(".wav").string();
  return true;
}

} // namespace

// Exits with status 2 for a command-line error, with 1 for a file that cannot be loaded, rendered
// or written, and with 0 otherwise.
int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options))
    return 2;

  // A relative input path is resolved against the working directory.
  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(options.input);
  // The result holds either the song or an error with a message, and it is checked before value()
  // is used.
  const auto loaded = loadMidiSong(file);
  if (!loaded) {
    std::fprintf(stderr, "norva-corvel-midi-render: %s\n", loaded.error().message.toRawUTF8());
    return 1;
  }

  RenderedSong song;
  try {
    // renderSong reports its progress as a fraction through the callback; an exception from
    // loading settings or rendering ends with status 1 and writes no file.
    norva::tools::ProgressBar progress("Rendering");
    song = renderSong(*loaded.value(), options.render,
                      [&progress](double fraction) { progress.update(fraction); });
    progress.finish();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "norva-corvel-midi-render: %s\n", e.what());
    return 1;
  }

  auto& left = song.left;
  auto& right = song.right;
  float peak = 0.0f;
  // The peak is the largest absolute sample over both channels, walked by the left channel's
  // length.
  for (std::size_t i = 0; i < left.size(); ++i)
    peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
  if (options.normalize && peak > 0.0f) {
    // 0.891 is about -1 dBFS (10^(-1/20)); for example, a peak of 2.0 gives a gain of 0.4455. A
    // silent result with a peak of 0 is left as it is.
    const float gain = 0.891f / peak;
    for (std::size_t i = 0; i < left.size(); ++i) {
      left[i] *= gain;
      right[i] *= gain;
    }
    peak = 0.891f;
  }
  // The rate from the render settings serves both the file header and the length printed below.
  const double rate = options.render.sampleRate;
  const std::string error =
      norva::tools::writeStereoWav(options.output, left, right, rate, options.format);
  if (!error.empty()) {
    std::fprintf(stderr, "norva-corvel-midi-render: %s\n", error.c_str());
    return 1;
  }
  // Reports the absolute path, the length (samples over the rate, e.g. 480000 at 48000 gives 10.0
  // s) and the peak in dBFS, or -999 for silence. A peak above 1.0 is marked as clipped only for
  // the integer formats, since float samples keep values beyond full scale.
  std::printf(
      "%s (%.1f s, peak %.1f dBFS%s)\n", std::filesystem::absolute(options.output).string().c_str(),
      static_cast<double>(left.size()) / rate, peak > 0.0f ? 20.0 * std::log10(peak) : -999.0,
      peak > 1.0f && options.format != norva::tools::WavFormat::float32 ? ", clipped" : "");
  return 0;
}
