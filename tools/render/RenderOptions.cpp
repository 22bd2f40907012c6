/*
 * Turns the renderer's command line into an Options value, and supplies the usage text and the
 * duration format the renderer prints. parseOptions reads argv once, from left to right. Each
 * option either sets a field of Options or is handed to parseBatchOption. Bare words become the
 * input, or extra batch inputs. After the loop it checks how the options combine, and it names the
 * default output only for a single rendering. parseNumber and parseDuration do the number checks
 * for the numeric options, and every rendering option is also copied word for word into
 * batch.jobOptions.
 */
#include "tools/render/RenderOptions.h"

#include "tools/common/SampleRates.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace norva::tools::render {
namespace {

// The number in `text`, or false when it is not entirely a finite number.
bool parseNumber(const std::string& text, double& value) {
  // Without this check an empty text would pass, because strtod leaves end at the start, which for
  // size 0 is also the end.
  if (text.empty())
    return false;
  char* end = nullptr;
  // strtod only sets errno, for example to ERANGE on "1e999", and never clears it, so a value left
  // from an earlier call would fail a good number.
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  // A trailing character, as in "2.00x", fails the end check, and "inf" or "nan" fail isfinite;
  // leading whitespace is skipped by strtod and accepted.
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

// A duration given as seconds or as [H:]MM:SS.
bool parseDuration(const std::string& text, double& seconds) {
  // Without a colon the text is plain seconds, which may be negative or written as "1e3"; the
  // caller checks the range.
  const auto colon = text.find(':');
  if (colon == std::string::npos)
    return parseNumber(text, seconds);
  double total = 0.0;
  std::size_t start = 0;
  int parts = 0;
  while (true) {
    const auto end = text.find(':', start);
    // With end at npos the length is npos, so substr takes the rest of the text.
    const auto part = text.substr(start, end == std::string::npos ? end : end - start);
    double value = 0.0;
    // Every part is a plain non-negative number; minutes and seconds stay below 60.
    if (part.empty() || part.find_first_not_of("0123456789.") != std::string::npos ||
        !parseNumber(part, value) || (parts > 0 && value >= 60.0) || ++parts > 3)
      return false;
    // Each part shifts the total one unit up; "1:02:03" gives 1, then 62, then 3723 seconds. The
    // first part has no bound below 60, so "90:00" is 5400 s, and a fourth part is refused by the
    // count.
    total = total * 60.0 + value;
    if (end == std::string::npos)
      break;
    // A trailing colon, as in "1:", leaves an empty last part, which the next pass refuses.
    start = end + 1;
  }
  seconds = total;
  return true;
}

} // namespace

const char* usageText() {
  return "Usage: norva-corvel-render INPUT.mid [options]\n"
         "  or:  norva-corvel-render INPUT... --output-dir DIR [-j N] [options]\n"
         "Renders a standard MIDI file through the Norva Corvel piano into a WAV, FLAC or Ogg\n"
         "Vorbis file, the way a host plays it: the processor's own MIDI player sends the song,\n"
         "the sound rings out after its end. The same inputs always give the same samples,\n"
         "bit for bit; WAV and FLAC files are the same byte for byte (an Ogg stream carries a\n"
         "random serial number).\n"
         "\n"
         "  -o, --output FILE        output file: .wav, .flac or .ogg by its extension (default:\n"
         "                           INPUT with the extension .wav); - writes a WAV stream to\n"
         "                           standard output; a FIFO or a device such as /dev/null is\n"
         "                           written in place, a symbolic link is followed\n"
         "  -r, --rate R             sample rate: 44100, 48000 (default), 88200, 96000,\n"
         "                           176400 or 192000\n"
         "  -f, --format F           sample format: 16, 24 (default) or float (32-bit float,\n"
         "                           WAV only); Ogg Vorbis files ignore it\n"
         "  -p, --preset NAME        a factory or user preset by name (see --list-presets)\n"
         "  -s, --set ID=VALUE       one parameter by id, as a plain value, as the app shows it\n"
         "                           or a choice name, e.g. --set micDistance=0.6,\n"
         "                           --set micDistance=\"60 %\", --set hardness=2.00x,\n"
         "                           --set volume=\"-6 dB\" (see --list-parameters);\n"
         "                           may be given several times\n"
         "      --state FILE         a saved state: a state chunk, or the settings file of\n"
         "                           the standalone app (~/.config/Norva Corvel.settings)\n"
         "      --tuning FILE.scl    tune the keys to a Scala scale (its text is kept in the\n"
         "                           state, as when the app loads it)\n"
         "      --kbm FILE.kbm       the scale's keyboard mapping (with --tuning; default:\n"
         "                           degree 0 on note 60, note 69 at the concert pitch)\n"
         "      --tail-threshold DB  the tail ends once the sound stays below this level\n"
         "                           (dBFS, default -80)\n"
         "      --max-tail S         longest tail after the song's end, seconds (default 30)\n"
         "      --max-length T       longest rendering, seconds or [H:]MM:SS (default 1:00:00);\n"
         "                           a longer song is refused, the tail is cut to fit\n"
         "      --list-presets       print the factory and user presets and exit\n"
         "      --list-parameters    print the parameters with ranges and defaults and exit\n"
         "      --timing             report start-up time and render speed on stderr\n"
         "  -h, --help               this text\n"
         "\n"
         "The state is applied first, then the preset, then the --set values, then the\n"
         "scale.\n"
         "\n"
         "Batch rendering: with --output-dir, INPUT may be several MIDI files and folders; a\n"
         "folder gives every *.mid and *.midi file below it, and its layout is kept in DIR. A\n"
         "file given by name is written to DIR under its own name. Each output is the same as a\n"
         "single rendering of its file with the same options (WAV and FLAC byte for byte).\n"
         "      --output-dir DIR     render every input into the folder DIR (made if missing)\n"
         "  -j, --jobs N             render N files at once, each in a process of its own\n"
         "                           (default 1)\n"
         "      --type T             the outputs' type: wav (default), flac or ogg\n"
         "      --manifest FILE      the manifest, a CSV file with one line per output: file,\n"
         "                           output, length, peak, render time, preset, settings,\n"
         "                           version (default DIR/manifest.csv)\n"
         "      --shard K/N          render only the K-th of N equal parts of the inputs, for\n"
         "                           several machines or a job array (give each its own\n"
         "                           --manifest)\n"
         "An output is complete when it exists and the manifest lists it for the same file with\n"
         "the same preset, settings and version; complete outputs are skipped, so running the\n"
         "same command again resumes an interrupted run (delete the manifest to render\n"
         "everything again). A file that fails is reported in one line and the others go on.\n"
         "The exit status is 0 when every file was rendered or complete, 1 when any failed, 2\n"
         "for a bad command line.\n";
}

std::string formatDuration(double seconds) {
  // Short durations keep one decimal, so 42.46 prints "42.5 s".
  if (seconds < 60.0) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f s", seconds);
    return text;
  }
  // Longer ones are rounded to whole seconds first: 187.4 gives "3:07", 3723.4 gives "1:02:03",
  // and 3599.6 rounds to 3600, so it shows "1:00:00".
  const auto whole = static_cast<long long>(std::llround(seconds));
  char text[48];
  if (whole >= 3600)
    std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  else
    std::snprintf(text, sizeof(text), "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

std::string parseOptions(int argc, const char* const* argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    // The index of the option is kept so that the option and the value its branch read can be
    // copied together into jobOptions.
    const int first = i;
    const std::string arg = argv[i];
    // Moves i past the value, so the value is not read again as an argument; at the end of argv it
    // returns false and leaves `value` as it was.
    const auto needsValue = [&](std::string& value) {
      if (i + 1 >= argc)
        return false;
      value = argv[++i];
      return true;
    };
    std::string value;
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--list-presets") {
      options.listPresets = true;
    } else if (arg == "--list-parameters") {
      options.listParameters = true;
    } else if (arg == "--timing") {
      options.timing = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!needsValue(options.output))
        return arg + " needs a file name";
    } else if (arg == "-r" || arg == "--rate") {
      double rate = 0.0;
      // Any text strtod reads whole is accepted here, such as "48000.0" or "4.8e4", and only
      // isSupportedRate decides.
      if (!needsValue(value) || !parseNumber(value, rate) || !norva::tools::isSupportedRate(rate))
        return "the sample rate must be 44100, 48000, 88200, 96000, 176400 or 192000";
      options.sampleRate = rate;
    } else if (arg == "-f" || arg == "--format") {
      if (!needsValue(value))
        return arg + " needs 16, 24 or float";
      if (value == "16")
        options.format = SampleFormat::pcm16;
      else if (value == "24")
        options.format = SampleFormat::pcm24;
      else if (value == "float" || value == "32")
        options.format = SampleFormat::float32;
      else
        return "unknown sample format '" + value + "' (16, 24 or float)";
    } else if (arg == "-p" || arg == "--preset") {
      // An explicit empty argument, "", is refused, as it is for --state, --tuning and --kbm.
      if (!needsValue(options.preset) || options.preset.empty())
        return arg + " needs a preset name (see --list-presets)";
    } else if (arg == "-s" || arg == "--set") {
      // Only the first '=' splits the text, so "a=b=c" gives id "a" and value "b=c"; a missing
      // '=', an empty id or an empty value are refused.
      const auto equals = needsValue(value) ? value.find('=') : std::string::npos;
      if (equals == std::string::npos || equals == 0 || equals + 1 == value.size())
        return arg + " needs ID=VALUE, e.g. --set micDistance=0.6";
      options.set.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (arg == "--state") {
      if (!needsValue(options.stateFile) || options.stateFile.empty())
        return arg + " needs a file name";
    } else if (arg == "--tuning") {
      if (!needsValue(options.tuningFile) || options.tuningFile.empty())
        return arg + " needs a Scala scale file (.scl)";
    } else if (arg == "--kbm") {
      if (!needsValue(options.mappingFile) || options.mappingFile.empty())
        return arg + " needs a keyboard mapping file (.kbm)";
    } else if (arg == "--tail-threshold") {
      double db = 0.0;
      // Both ends are allowed: -200 and 0 dBFS pass.
      if (!needsValue(value) || !parseNumber(value, db) || db > 0.0 || db < -200.0)
        return "the tail threshold must be between -200 and 0 dBFS";
      options.tailThresholdDb = db;
    } else if (arg == "--max-tail") {
      double seconds = 0.0;
      if (!needsValue(value) || !parseNumber(value, seconds) || seconds < 0.0 || seconds > 600.0)
        return "the longest tail must be between 0 and 600 seconds";
      options.maxTailSeconds = seconds;
    } else if (arg == "--max-length") {
      double seconds = 0.0;
      // Either form passes: "1:30:00" and "5400" both give 5400 s, and 24:00:00 itself is
      // accepted.
      if (!needsValue(value) || !parseDuration(value, seconds) || seconds <= 0.0 ||
          seconds > 24.0 * 3600.0)
        return "the longest rendering (--max-length) must be more than 0 s and at most 24:00:00";
      options.maxLengthSeconds = seconds;
    } else if (isBatchOption(arg)) {
      // Batch options are parsed elsewhere, and the first error they give is returned unchanged.
      if (const auto error = parseBatchOption(argc, argv, i, options.batch); !error.empty())
        return error;
    } else if (!arg.empty() && arg[0] != '-' && options.input.empty()) {
      // The first bare word is the input; a lone "-" starts with '-' and ends up as an unknown
      // option.
      options.input = arg;
    } else if (!arg.empty() && arg[0] != '-') {
      options.batch.moreInputs.push_back(arg);
    } else {
      return "unknown option '" + arg + "' (try --help)";
    }
    // Every option of the rendering itself goes to each job of a batch as it was given.
    if (arg.size() > 1 && arg[0] == '-' && !isBatchOption(arg) && arg != "-o" &&
        arg != "--output" && arg != "--timing")
      options.batch.jobOptions.emplace_back(argv + first, argv + i + 1);
  }
  // Checked before the help and list exits, so --kbm without --tuning is refused even with --help.
  if (!options.mappingFile.empty() && options.tuningFile.empty())
    return "--kbm needs --tuning: a keyboard mapping maps a scale";
  // Help and the lists need no input, so the checks below are skipped for them.
  if (options.help || options.listPresets || options.listParameters)
    return {};
  if (options.input.empty())
    return "no MIDI file given (try --help)";
  // In batch mode it returns before the default output is named, so output stays empty.
  if (!options.batch.outputDir.empty()) {
    if (!options.output.empty())
      return "--output names one file: with --output-dir the outputs are named after the inputs";
    return {};
  }
  if (!options.batch.moreInputs.empty())
    return "more than one MIDI file given ('" + options.input + "' and '" +
           options.batch.moreInputs.front() + "'): render them into a folder with --output-dir";
  // Any of these changed from 1, "wav", empty or 1 means a batch option was given without
  // --output-dir.
  if (options.batch.jobs != 1 || options.batch.type != "wav" || !options.batch.manifest.empty() ||
      options.batch.shardCount != 1)
    return "-j, --type, --manifest and --shard belong to a batch rendering with --output-dir";
  if (options.output.empty())
    options.output = std::filesystem::path(options.input).replace_extension(".wav").string();
  return {};
}

} // namespace norva::tools::render
