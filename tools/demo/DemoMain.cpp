// norva-corvel-demo: strikes each of the 88 keys of each instrument model in turn, at a
// rising velocity, and writes what the strings give the bridge to a stereo WAV file.

#include "piano/PianoKey.h"
#include "tools/common/ProgressBar.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace norva::piano;

struct Options {
  std::string output = "norva-corvel-demo.wav";
  double sampleRate = 48000.0;
};

void printUsage() {
  std::puts("Usage: norva-corvel-demo [--output FILE.wav] [--rate 44100|48000|96000]\n"
            "Strikes every key of the small grand, the upright and the concert grand in turn,\n"
            "from soft to loud, and writes the sound of the strings to FILE.wav.");
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--output" || arg == "-o") && i + 1 < argc) {
      options.output = argv[++i];
    } else if (arg == "--rate" && i + 1 < argc) {
      options.sampleRate = std::atof(argv[++i]);
      if (options.sampleRate != 44100.0 && options.sampleRate != 48000.0 &&
          options.sampleRate != 96000.0) {
        std::fprintf(stderr, "norva-corvel-demo: the sample rate must be 44100, 48000 or 96000\n");
        return false;
      }
    } else if (arg == "--help" || arg == "-h") {
      printUsage();
      std::exit(0);
    } else {
      std::fprintf(stderr, "norva-corvel-demo: unknown option '%s' (try --help)\n", arg.c_str());
      return false;
    }
  }
  return true;
}

constexpr double kKeySpacing = 0.18; // s between successive strokes
constexpr double kHold = 0.35;       // s each key is held before its damper falls
constexpr double kModelGap = 2.5;    // s of ringing out between models
constexpr std::size_t kBlock = 256;

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options))
    return 2;

  const double rate = options.sampleRate;
  const double modelSeconds = 88 * kKeySpacing + kModelGap;
  const auto modelSamples = static_cast<std::size_t>(modelSeconds * rate);
  const std::size_t total = modelSamples * kModelCount;
  std::vector<float> left(total, 0.0f), right(total, 0.0f);

  std::vector<std::unique_ptr<PianoKey>> keys;
  for (int k = 0; k < 88; ++k) {
    keys.push_back(std::make_unique<PianoKey>());
    keys.back()->prepare(rate);
  }
  std::vector<float> scratch(kBlock);
  norva::tools::ProgressBar progress("Rendering");

  for (int model = 0; model < kModelCount; ++model) {
    const ScaleDesign& design = scaleDesign(static_cast<ModelKind>(model));
    for (int k = 0; k < 88; ++k)
      keys[static_cast<std::size_t>(k)]->setNote(computeNote(design, k + 21, 440.0));
    const std::size_t base = modelSamples * static_cast<std::size_t>(model);
    for (std::size_t start = 0; start < modelSamples; start += kBlock) {
      const std::size_t count = std::min(kBlock, modelSamples - start);
      const double t = static_cast<double>(start) / rate;
      for (int k = 0; k < 88; ++k) {
        PianoKey& key = *keys[static_cast<std::size_t>(k)];
        const double strikeTime = k * kKeySpacing;
        if (t <= strikeTime && strikeTime < t + static_cast<double>(count) / rate) {
          Strike stroke;
          // Hammer speed from about pianissimo (0.4 m/s) to fortissimo (5 m/s).
          stroke.hammerSpeed = 0.4 + 4.6 * std::pow(k / 87.0, 1.3);
          stroke.upright = design.upright;
          key.setDamperEngagement(0.0);
          key.strike(stroke);
        }
        if (t > strikeTime + kHold)
          key.setDamperEngagement(1.0);
        if (!key.isSounding())
          continue;
        std::fill_n(scratch.begin(), count, 0.0f);
        key.render({scratch.data(), count});
        key.releaseIfSilent();
        // Bass to the left, treble to the right, as the player hears it.
        const double angle = (0.15 + 0.7 * k / 87.0) * 1.5707963267948966;
        const auto gl = static_cast<float>(std::cos(angle));
        const auto gr = static_cast<float>(std::sin(angle));
        for (std::size_t i = 0; i < count; ++i) {
          left[base + start + i] += gl * scratch[i];
          right[base + start + i] += gr * scratch[i];
        }
      }
      progress.update((static_cast<double>(base + start + count)) / static_cast<double>(total));
    }
    for (auto& key : keys)
      key->reset();
  }
  progress.finish();

  // Bridge force in newtons becomes a signal peaking at -1 dBFS.
  float peak = 0.0f;
  for (std::size_t i = 0; i < total; ++i)
    peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
  const float gain = peak > 0.0f ? 0.891f / peak : 1.0f;
  for (std::size_t i = 0; i < total; ++i) {
    left[i] *= gain;
    right[i] *= gain;
  }

  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(options.output);
  const juce::File temporary = file.getSiblingFile(file.getFileName() + ".partial");
  {
    std::unique_ptr<juce::OutputStream> stream =
        std::make_unique<juce::FileOutputStream>(temporary);
    if (!static_cast<juce::FileOutputStream*>(stream.get())->openedOk()) {
      std::fprintf(stderr, "norva-corvel-demo: cannot write '%s'\n",
                   file.getFullPathName().toRawUTF8());
      return 1;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr) {
      std::fprintf(stderr, "norva-corvel-demo: cannot create a WAV writer\n");
      return 1;
    }
    stream.release(); // the writer owns the stream now
    const float* channels[] = {left.data(), right.data()};
    if (!writer->writeFromFloatArrays(channels, 2, static_cast<int>(total))) {
      std::fprintf(stderr, "norva-corvel-demo: writing '%s' failed\n",
                   file.getFullPathName().toRawUTF8());
      temporary.deleteFile();
      return 1;
    }
  }
  if (!temporary.moveFileTo(file)) {
    std::fprintf(stderr, "norva-corvel-demo: cannot write '%s'\n",
                 file.getFullPathName().toRawUTF8());
    temporary.deleteFile();
    return 1;
  }
  std::printf("%s\n", file.getFullPathName().toRawUTF8());
  return 0;
}
