// norva-corvel-demo: strikes each of the 88 keys of each instrument model in turn, from soft
// to loud, through the piano engine (dampers, soundboard, sympathetic strings, action noise),
// and writes the result to a stereo WAV file.

#include "piano/documents/BoardDocuments.h"
#include "piano/engine/PianoEngine.h"
#include "tools/common/AudioFile.h"
#include "tools/common/ProgressBar.h"
#include "tools/common/SampleRates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
  std::puts("Usage: norva-corvel-demo [--output FILE.wav] [--rate "
            "44100|48000|88200|96000|176400|192000]\n"
            "Strikes every key of the small grand, the upright and the concert grand in turn,\n"
            "from soft to loud (the top octave with the sustain pedal down), and writes the\n"
            "sound to FILE.wav.");
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--output" || arg == "-o") && i + 1 < argc) {
      options.output = argv[++i];
    } else if (arg == "--rate" && i + 1 < argc) {
      options.sampleRate = std::atof(argv[++i]);
      if (!norva::tools::isSupportedRate(options.sampleRate)) {
        std::fprintf(stderr, "norva-corvel-demo: the sample rate must be 44100, 48000, 88200, "
                             "96000, 176400 or 192000\n");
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
constexpr double kHold = 0.35;       // s each key is held
constexpr double kModelGap = 3.0;    // s of ringing out after the last key of a model
constexpr int kPedalFrom = 96;       // the keys from here up are played with the pedal down

struct Event {
  double time;
  int note;    // 0 for a pedal event
  float value; // velocity, 0 for a release; pedal position for a pedal event
};

std::vector<Event> eventsOfOneModel() {
  std::vector<Event> events;
  for (int note = 21; note <= 108; ++note) {
    const double t = (note - 21) * kKeySpacing;
    // MIDI velocity rising from 20 to 120 across the keyboard.
    const float velocity = static_cast<float>((20.0 + 100.0 * (note - 21) / 87.0) / 127.0);
    if (note == kPedalFrom)
      events.push_back({t - 0.05, 0, 1.0f});
    events.push_back({t, note, velocity});
    events.push_back({t + kHold, note, 0.0f});
  }
  events.push_back({88 * kKeySpacing + 1.0, 0, 0.0f});
  std::stable_sort(events.begin(), events.end(),
                   [](const Event& a, const Event& b) { return a.time < b.time; });
  return events;
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options))
    return 2;

  const double rate = options.sampleRate;
  const auto modelSamples = static_cast<std::size_t>((88 * kKeySpacing + kModelGap) * rate);
  const std::size_t total = modelSamples * kModelCount;
  std::vector<float> left(total, 0.0f), right(total, 0.0f);
  const std::vector<Event> events = eventsOfOneModel();

  auto engine = std::make_unique<PianoEngine>(embeddedBoards());
  engine->prepare(rate);
  norva::tools::ProgressBar progress("Rendering");
  for (int model = 0; model < kModelCount; ++model) {
    engine->reset();
    engine->setModel(static_cast<ModelKind>(model));
    const std::size_t base = modelSamples * static_cast<std::size_t>(model);
    std::size_t done = 0;
    for (std::size_t e = 0; e <= events.size(); ++e) {
      const std::size_t until =
          e < events.size()
              ? std::min(modelSamples,
                         static_cast<std::size_t>(std::max(0.0, events[e].time) * rate))
              : modelSamples;
      if (until > done) {
        engine->render({left.data() + base + done, until - done},
                       {right.data() + base + done, until - done});
        done = until;
        progress.update(static_cast<double>(base + done) / static_cast<double>(total));
      }
      if (e == events.size())
        break;
      const Event& event = events[e];
      if (event.note == 0)
        engine->setSustainPedal(event.value);
      else if (event.value > 0.0f)
        engine->noteOn(event.note, event.value);
      else
        engine->noteOff(event.note, 0.5f);
    }
    // The undamped treble may still ring: fade the last half second out before the next model.
    const auto fade = static_cast<std::size_t>(0.5 * rate);
    for (std::size_t i = 0; i < fade; ++i) {
      const float g = static_cast<float>(fade - i) / static_cast<float>(fade);
      left[base + modelSamples - fade + i] *= g;
      right[base + modelSamples - fade + i] *= g;
    }
  }
  progress.finish();

  // Bring the whole demo to a peak of -1 dBFS.
  float peak = 0.0f;
  for (std::size_t i = 0; i < total; ++i)
    peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
  const float gain = peak > 0.0f ? 0.891f / peak : 1.0f;
  for (std::size_t i = 0; i < total; ++i) {
    left[i] *= gain;
    right[i] *= gain;
  }

  using namespace norva::tools;
  OutputTarget target;
  std::string error = resolveOutputTarget(options.output, target);
  if (error.empty())
    error = writeStereoAudio(target, left, right, rate, SampleFormat::pcm24, FileType::wav);
  if (!error.empty()) {
    std::fprintf(stderr, "norva-corvel-demo: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", std::filesystem::absolute(options.output).string().c_str());
  return 0;
}
