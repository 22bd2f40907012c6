// norva-corvel-midi-render: plays a standard MIDI file through the piano engine into a WAV
// file: notes, sustain (controller 64, continuous), sostenuto (66) and soft pedal (67).

#include "piano/MidiSong.h"
#include "piano/PianoEngine.h"
#include "tools/common/ProgressBar.h"
#include "tools/common/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace norva::piano;

struct Options {
  std::string input;
  std::string output;
  double sampleRate = 48000.0;
  ModelKind model = ModelKind::smallGrand;
  norva::tools::WavFormat format = norva::tools::WavFormat::pcm24;
  double maxTail = 8.0;   // s of ringing after the last event at most
  bool normalize = false; // scale the result to a peak of -1 dBFS
};

void printUsage() {
  std::puts("Usage: norva-corvel-midi-render INPUT.mid [options]\n"
            "Plays a standard MIDI file through the piano engine and writes a stereo WAV file.\n"
            "  -o, --output FILE.wav   output file (default: INPUT with the extension .wav)\n"
            "  --rate R                sample rate: 44100, 48000 (default) or 96000\n"
            "  --model M               small-grand (default), upright or concert-grand\n"
            "  --format F              16, 24 (default) or float\n"
            "  --tail S                longest ring-out after the last event, seconds (default 8)\n"
            "  --normalize             scale the result to a peak of -1 dBFS\n"
            "  -h, --help              this text");
}

bool fail(const std::string& message) {
  std::fprintf(stderr, "norva-corvel-midi-render: %s\n", message.c_str());
  return false;
}

bool parse(int argc, char** argv, Options& options) {
  const std::map<std::string, ModelKind> models{{"small-grand", ModelKind::smallGrand},
                                                {"upright", ModelKind::upright},
                                                {"concert-grand", ModelKind::concertGrand}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      printUsage();
      std::exit(0);
    } else if ((arg == "-o" || arg == "--output") && hasValue) {
      options.output = argv[++i];
    } else if (arg == "--rate" && hasValue) {
      options.sampleRate = std::atof(argv[++i]);
      if (options.sampleRate != 44100.0 && options.sampleRate != 48000.0 &&
          options.sampleRate != 96000.0)
        return fail("the sample rate must be 44100, 48000 or 96000");
    } else if (arg == "--model" && hasValue) {
      const auto found = models.find(argv[++i]);
      if (found == models.end())
        return fail("unknown model '" + std::string(argv[i]) +
                    "' (small-grand, upright or concert-grand)");
      options.model = found->second;
    } else if (arg == "--format" && hasValue) {
      const std::string value = argv[++i];
      if (value == "16")
        options.format = norva::tools::WavFormat::pcm16;
      else if (value == "24")
        options.format = norva::tools::WavFormat::pcm24;
      else if (value == "float" || value == "32")
        options.format = norva::tools::WavFormat::float32;
      else
        return fail("unknown format '" + value + "' (16, 24 or float)");
    } else if (arg == "--tail" && hasValue) {
      options.maxTail = std::atof(argv[++i]);
      if (!(options.maxTail >= 0.0 && options.maxTail <= 60.0))
        return fail("the tail must be between 0 and 60 seconds");
    } else if (arg == "--normalize") {
      options.normalize = true;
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

void apply(PianoEngine& engine, const juce::MidiMessage& message) {
  if (message.isNoteOn())
    engine.noteOn(message.getNoteNumber(), message.getFloatVelocity());
  else if (message.isNoteOff())
    engine.noteOff(message.getNoteNumber(), message.getFloatVelocity());
  else if (message.isSustainPedalOn() || message.isSustainPedalOff())
    engine.setSustainPedal(static_cast<float>(message.getControllerValue()) / 127.0f);
  else if (message.isSostenutoPedalOn() || message.isSostenutoPedalOff())
    engine.setSostenutoPedal(message.isSostenutoPedalOn());
  else if (message.isSoftPedalOn() || message.isSoftPedalOff())
    engine.setUnaCorda(message.isSoftPedalOn());
  else if (message.isAllNotesOff() || message.isAllSoundOff())
    engine.allNotesOff();
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options))
    return 2;

  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(options.input);
  const auto loaded = loadMidiSong(file);
  if (!loaded) {
    std::fprintf(stderr, "norva-corvel-midi-render: %s\n", loaded.error().message.toRawUTF8());
    return 1;
  }
  const MidiSong& song = *loaded.value();

  const double rate = options.sampleRate;
  auto engine = std::make_unique<PianoEngine>();
  engine->setModel(options.model);
  engine->prepare(rate);

  const auto songSamples = static_cast<std::size_t>(std::ceil(song.lengthSeconds * rate));
  const auto maxSamples = songSamples + static_cast<std::size_t>(options.maxTail * rate);
  std::vector<float> left, right;
  left.reserve(maxSamples);
  right.reserve(maxSamples);
  std::vector<float> blockLeft(PianoEngine::kMaxSection), blockRight(PianoEngine::kMaxSection);

  norva::tools::ProgressBar progress("Rendering");
  std::size_t next = 0;
  std::size_t quietSamples = 0;
  // After the last event the render stops once the sound has stayed below -100 dBFS for
  // 0.1 s, or at the longest tail.
  const auto quietLimit = static_cast<std::size_t>(0.1 * rate);
  while (left.size() < maxSamples) {
    const std::size_t now = left.size();
    while (next < song.events.size() &&
           static_cast<std::size_t>(song.events[next].seconds * rate) <= now)
      apply(*engine, song.events[next++].message);
    std::size_t count = std::min(PianoEngine::kMaxSection, maxSamples - now);
    if (next < song.events.size())
      count = std::min(count, static_cast<std::size_t>(song.events[next].seconds * rate) - now);
    engine->render({blockLeft.data(), count}, {blockRight.data(), count});
    left.insert(left.end(), blockLeft.begin(), blockLeft.begin() + static_cast<long>(count));
    right.insert(right.end(), blockRight.begin(), blockRight.begin() + static_cast<long>(count));
    progress.update(static_cast<double>(left.size()) / static_cast<double>(maxSamples));
    if (next >= song.events.size() && left.size() >= songSamples) {
      float peak = 0.0f;
      for (std::size_t i = 0; i < count; ++i)
        peak = std::max({peak, std::abs(blockLeft[i]), std::abs(blockRight[i])});
      quietSamples = peak < 1e-5f ? quietSamples + count : 0;
      if (quietSamples >= quietLimit)
        break;
    }
  }
  progress.finish();

  float peak = 0.0f;
  for (std::size_t i = 0; i < left.size(); ++i)
    peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
  if (options.normalize && peak > 0.0f) {
    const float gain = 0.891f / peak;
    for (std::size_t i = 0; i < left.size(); ++i) {
      left[i] *= gain;
      right[i] *= gain;
    }
    peak = 0.891f;
  }
  const std::string error =
      norva::tools::writeStereoWav(options.output, left, right, rate, options.format);
  if (!error.empty()) {
    std::fprintf(stderr, "norva-corvel-midi-render: %s\n", error.c_str());
    return 1;
  }
  std::printf(
      "%s (%.1f s, peak %.1f dBFS%s)\n", std::filesystem::absolute(options.output).string().c_str(),
      static_cast<double>(left.size()) / rate, peak > 0.0f ? 20.0 * std::log10(peak) : -999.0,
      peak > 1.0f && options.format != norva::tools::WavFormat::float32 ? ", clipped" : "");
  return 0;
}
