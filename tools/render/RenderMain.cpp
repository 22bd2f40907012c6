// norva-corvel-render: renders a standard MIDI file through the Norva Corvel piano processor
// into a WAV, FLAC or Ogg Vorbis file, driving the processor the way a host does.

#include "piano/plugin/Plugin.h"
#include "piano/processor/PianoProcessor.h"
#include "tools/common/AudioFile.h"
#include "tools/common/OutputTarget.h"
#include "tools/common/ProgressBar.h"
#include "tools/render/BatchRun.h"
#include "tools/render/ProcessorSetup.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/SongRender.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace norva::tools;

// The longest wait for the body's plate and room responses before the first block.
constexpr double kResponseTimeoutSeconds = 120.0;

int fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "norva-corvel-render: %s\n", message.c_str());
  return code;
}

double cpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// Where the output goes and as what, or an error when it cannot be written there.
std::string checkOutput(const juce::File& input, const std::string& given, OutputTarget& target,
                        FileType& type) {
  if (const auto error = resolveOutputTarget(given, target); !error.empty())
    return error;
  if (target.kind != OutputKind::standardOutput && juce::File(target.path) == input)
    return "the output would replace the MIDI file '" + input.getFullPathName().toStdString() + "'";
  // A stream to standard output is WAV; a file's type follows its extension.
  const auto named = target.kind == OutputKind::standardOutput ? std::optional(FileType::wav)
                                                               : fileTypeForPath(given);
  if (!named)
    return "cannot write '" + given + "': the output's extension must be " + supportedExtensions();
  type = *named;
  return {};
}

// A batch rendering: the options are checked here once, then each file is rendered by a job
// of its own, this program run on the one file.
int startBatch(const render::Options& options,
               std::unique_ptr<norva::piano::PianoProcessor> processor) {
  if (!options.stateFile.empty())
    if (const auto error = render::applyStateFile(*processor, options.stateFile); !error.empty())
      return fail(error, 2);
  if (!options.preset.empty())
    if (const auto error = render::applyPreset(*processor, options.preset); !error.empty())
      return fail(error, 2);
  if (const auto error = render::applyParameterValues(*processor, options.set); !error.empty())
    return fail(error, 2);
  const auto type = fileTypeForPath("." + options.batch.type);
  if (const auto error = checkAudioFile(*type, options.format, 0, options.sampleRate);
      !error.empty())
    return fail(error, 2);
  processor.reset();
  // The program running now, even when its file has been replaced since it started.
  return render::runBatch(options, "/proc/self/exe");
}

int run(int argc, char** argv) {
  const double started = render::wallSeconds();
  const double startedCpu = cpuSeconds();

  render::Options options;
  if (const auto error = render::parseOptions(argc, argv, options); !error.empty())
    return fail(error, 2);
  if (options.help) {
    std::fputs(render::usageText(), stdout);
    return 0;
  }

  // The framework's message manager, as a host has one (timers and parameters expect it).
  const juce::ScopedJuceInitialiser_GUI framework;
  std::unique_ptr<norva::piano::PianoProcessor> processor(
      dynamic_cast<norva::piano::PianoProcessor*>(createPluginFilter()));
  if (processor == nullptr)
    return fail("the piano processor could not be created");

  if (options.listPresets || options.listParameters) {
    if (options.listPresets)
      std::fputs(render::presetListing(*processor).c_str(), stdout);
    if (options.listParameters)
      std::fputs(render::parameterListing(*processor).c_str(), stdout);
    return 0;
  }
  if (!options.batch.outputDir.empty())
    return startBatch(options, std::move(processor));

  const auto cwd = juce::File::getCurrentWorkingDirectory();
  const juce::File input = cwd.getChildFile(juce::String(options.input));
  if (input.isDirectory())
    return fail("'" + input.getFullPathName().toStdString() + "' is a folder, not a MIDI file");
  if (!input.existsAsFile())
    return fail("the MIDI file '" + input.getFullPathName().toStdString() + "' does not exist");
  OutputTarget output;
  FileType type = FileType::wav;
  if (const auto error = checkOutput(input, options.output, output, type); !error.empty())
    return fail(error);
  const bool toStandardOutput = output.kind == OutputKind::standardOutput;
  if (toStandardOutput && ::isatty(STDOUT_FILENO) != 0)
    return fail("standard output is a terminal: send it into a file or a pipe, e.g. | aplay");
  const std::string shownOutput = toStandardOutput ? "standard output" : output.path;

  if (!options.stateFile.empty())
    if (const auto error = render::applyStateFile(*processor, options.stateFile); !error.empty())
      return fail(error);
  if (!options.preset.empty())
    if (const auto error = render::applyPreset(*processor, options.preset); !error.empty())
      return fail(error);
  if (const auto error = render::applyParameterValues(*processor, options.set); !error.empty())
    return fail(error);
  if (!options.tuningFile.empty())
    if (const auto error = render::applyScale(*processor, options.tuningFile, options.mappingFile);
        !error.empty())
      return fail(error);

  if (const auto loaded = processor->loadMidiSong(input); !loaded)
    return fail("'" + input.getFullPathName().toStdString() +
                "': " + loaded.error().message.toStdString());

  // Refused before any work: a song longer than the longest rendering (a damaged delta time
  // can put its end hours away), and a file longer than its format can hold.
  const auto song = processor->getMidiPlayer().getSong();
  const double songSeconds = song != nullptr ? song->lengthSeconds : 0.0;
  if (songSeconds > options.maxLengthSeconds)
    return fail("the song is " + render::formatDuration(songSeconds) +
                " long, longer than --max-length " +
                render::formatDuration(options.maxLengthSeconds));
  render::RenderSettings settings;
  settings.sampleRate = options.sampleRate;
  settings.tailThresholdDb = options.tailThresholdDb;
  settings.maxTailSeconds = options.maxTailSeconds;
  settings.maxSeconds = options.maxLengthSeconds;
  // The longest the rendering can become: the song, rounded up to whole blocks, and its tail.
  const double longest =
      std::min(options.maxLengthSeconds,
               songSeconds + options.maxTailSeconds + settings.blockSize / settings.sampleRate);
  if (const auto error = checkAudioFile(
          type, options.format, static_cast<std::uint64_t>(std::ceil(longest * options.sampleRate)),
          options.sampleRate);
      !error.empty())
    return fail(error);
  processor->setPlayConfigDetails(0, 2, settings.sampleRate, settings.blockSize);
  processor->prepareToPlay(settings.sampleRate, settings.blockSize);

  // The plate and room responses are made and loaded on other threads; the first block waits
  // for them, so the render neither starts dry nor changes its sound a moment later.
  for (const double waitStart = render::wallSeconds(); !processor->getBody().responsesReady();
       std::this_thread::sleep_for(std::chrono::milliseconds(5)))
    if (render::wallSeconds() - waitStart > kResponseTimeoutSeconds)
      return fail("the instrument's plate and room responses were not ready in time");

  ProgressBar bar("Rendering");
  const double renderStarted = render::wallSeconds();
  const double renderStartedCpu = cpuSeconds();
  const auto audio = render::renderSong(
      *processor, settings, [&bar](double fraction) { bar.update(fraction); }, started);
  bar.finish();
  const double renderWall = render::wallSeconds() - renderStarted;
  const double renderCpu = cpuSeconds() - renderStartedCpu;
  processor->releaseResources();

  if (const auto error = writeStereoAudio(output, audio.left, audio.right, settings.sampleRate,
                                          options.format, type);
      !error.empty())
    return fail(error);

  float peak = 0.0f;
  for (std::size_t i = 0; i < audio.left.size(); ++i)
    peak = std::max({peak, std::abs(audio.left[i]), std::abs(audio.right[i])});
  const double seconds = static_cast<double>(audio.left.size()) / settings.sampleRate;
  const bool clipped =
      peak > 1.0f && (options.format != SampleFormat::float32 || type != FileType::wav);
  // With the sound on standard output, the summary goes to the error stream.
  std::fprintf(toStandardOutput ? stderr : stdout, "%s (%.1f s, peak %.1f dBFS%s)\n",
               shownOutput.c_str(), seconds,
               peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -999.0,
               clipped ? ", clipped" : "");

  if (options.timing)
    std::fprintf(stderr,
                 "start to first block: %.3f s (%.3f s of it before rendering, CPU %.3f s)\n"
                 "rendered %.1f s of audio (song %.1f s) in %.2f s, CPU %.2f s: "
                 "%.1f x real time (CPU %.1f x)\n",
                 audio.firstBlockSeconds, renderStarted - started, renderStartedCpu - startedCpu,
                 seconds, audio.songSeconds, renderWall, renderCpu, seconds / renderWall,
                 seconds / renderCpu);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  // A reader that leaves a pipe early makes the write fail with a message instead.
  std::signal(SIGPIPE, SIG_IGN);
  return run(argc, argv);
}
