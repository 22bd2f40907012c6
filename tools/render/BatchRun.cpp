/*
 * Runs a batch of renderings, each as a separate process of the renderer executable, and records
 * finished outputs in a CSV manifest so that a later run with the same settings skips them.
 * runBatch plans the items, takes a lock beside the manifest and drops manifest rows whose outputs
 * are gone. It then queues every item whose row does not match its input, preset, settings and
 * version, keeps up to jobs processes running, and waits for each. A finished job's error stream
 * is read or its output measured, and the manifest is rewritten at intervals. A stop signal,
 * recorded by onStopSignal in a shared flag, ends the loop, stops the running jobs and removes
 * their partial files.
 */
#include "tools/render/BatchRun.h"

#include "foundation/core/AtomicFile.h"
#include "tools/render/BatchInputs.h"
#include "tools/render/Manifest.h"
#include "tools/render/SongRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace norva::tools::render {
namespace {

namespace fs = std::filesystem;

// The manifest is rewritten at most this often while files finish (and always at the end),
// so that a large batch does not spend its time rewriting it; an output finished after the
// last write is rendered again when an interrupted run resumes.
constexpr double kManifestIntervalSeconds = 2.0;

// Set by the handler and read by the job loop; it stays zero until SIGINT, SIGTERM or SIGHUP
// arrives, then holds that signal's number.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void onStopSignal(int signal) {
  stopSignal = signal;
}

// Shortest text that reads back as the same number.
std::string numberText(double value) {
  char text[32];
  // to_chars without a format gives the shortest text that reads back exactly, e.g. 48000 becomes
  // "48000" and 0.1 becomes "0.1".
  const auto result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

std::string fixed(double value, int decimals) {
  // A silent output's peak is negative infinity and is written as "-inf".
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  return text;
}

void reportFailure(const std::string& input, const std::string& message) {
  std::fprintf(stderr, "norva-corvel-render: failed: %s: %s\n", input.c_str(), message.c_str());
}

// The last non-empty line a job wrote to its error stream, without the renderer's name.
std::string lastLine(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  // Trailing line breaks are dropped first so that the last line found is not empty; a carriage
  // return also ends a line, so a line rewritten with '\r' yields only its last state.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  auto line = text.substr(
      text.find_last_of("\r\n") == std::string::npos ? 0 : text.find_last_of("\r\n") + 1);
  const std::string prefix = "norva-corvel-render: ";
  if (line.rfind(prefix, 0) == 0)
    line.erase(0, prefix.size());
  return line;
}

// Length and peak of a written output, read back from the file.
bool measureOutput(const fs::path& path, ManifestRow& row) {
  juce::AudioFormatManager formats;
  formats.registerBasicFormats();
  const std::unique_ptr<juce::AudioFormatReader> reader(
      formats.createReaderFor(juce::File(juce::String(path.string()))));
  // Only a readable stereo file with a positive sample rate counts as a finished output.
  if (reader == nullptr || reader->sampleRate <= 0.0 || reader->numChannels != 2)
    return false;
  juce::Range<float> levels[2];
  // readMaxLevels fills one min/max range per channel; an empty file leaves both ranges at zero.
  if (reader->lengthInSamples > 0)
    reader->readMaxLevels(0, reader->lengthInSamples, levels, 2);
  float peak = 0.0f;
  for (const auto& level : levels)
    peak = std::max({peak, std::abs(level.getStart()), std::abs(level.getEnd())});
  // For example, 480000 samples at 48000 Hz give "10.000000", and a peak of 0.5 gives "-6.02".
  row.length = fixed(static_cast<double>(reader->lengthInSamples) / reader->sampleRate, 6);
  row.peak = fixed(peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak))
                               : -std::numeric_limits<double>::infinity(),
                   2);
  return true;
}

// Holds a lock on a hidden file beside a manifest (".manifest.csv.lock", left in place) for as
// long as it lives; only one process at a time gets it.
class ManifestLock {
public:
  explicit ManifestLock(const fs::path& manifest) {
    const auto path = manifest.parent_path() / ("." + manifest.filename().string() + ".lock");
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // LOCK_NB makes a held lock fail at once instead of waiting; on success the descriptor stays
    // open for the object's life, since closing it releases the lock.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // EWOULDBLOCK means another process holds the lock; any other failure leaves taken false.
      taken = errno == EWOULDBLOCK;
      ::close(fd);
      fd = -1;
    }
  }
  ~ManifestLock() {
    if (fd >= 0)
      ::close(fd);
  }
  ManifestLock(const ManifestLock&) = delete;
  ManifestLock& operator=(const ManifestLock&) = delete;
  bool held() const { return fd >= 0; }
  bool takenByAnother() const { return taken; } // else the lock file could not be made

private:
  int fd = -1;
  bool taken = false;
};

// A job running: which item, its error stream and when it started.
struct Running {
  std::size_t item = 0;
  // The descriptor of the job's unlinked error file, closed once the job has been waited for.
  int errors = -1;
  // The wallSeconds() value at the start, from which the render time in the manifest is taken.
  double started = 0.0;
};

// An unlinked temporary file for a job's error stream, or -1.
int temporaryFile() {
  const char* folder = std::getenv("TMPDIR");
  // TMPDIR is used when it is set and non-empty, else /tmp; mkstemp replaces the six X's with a
  // unique name.
  std::string path = std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") +
                     "/norva-corvel-render-XXXXXX";
  const int fd = ::mkstemp(path.data());
  // Unlinked at once, so the file is removed when its last descriptor closes.
  if (fd >= 0)
    ::unlink(path.c_str());
  return fd;
}

// Starts `executable` with `arguments`, its output to /dev/null and its errors to `errors`.
pid_t spawn(const std::string& executable, const std::vector<std::string>& arguments, int errors) {
  std::vector<char*> argv;
  for (const auto& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The child gets the error file as its stderr, while its stdout is discarded.
  posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so executable must be a path; any failure gives -1.
  if (posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The temporary file a job's output is written into before it is renamed into place.
fs::path partialOf(const fs::path& output) {
  // For example, "out/a.wav" gives "out/.a.wav.partial".
  std::string name = ".";
  name += output.filename().string();
  name += ".partial";
  return output.parent_path() / name;
}

} // namespace

const char* rendererVersion() {
  return NORVA_RENDER_VERSION;
}

std::string batchSettings(const Options& options) {
  // Indexed by the format's integer value.
  static constexpr const char* kFormats[] = {"16", "24", "float"};
  // The settings text is compared whole with a manifest row, so any difference in it makes the
  // item render again.
  std::string text = "rate=" + numberText(options.sampleRate) +
                     " format=" + kFormats[static_cast<int>(options.format)] +
                     " type=" + options.batch.type +
                     " tail-threshold=" + numberText(options.tailThresholdDb) +
                     " max-tail=" + numberText(options.maxTailSeconds) +
                     " max-length=" + numberText(options.maxLengthSeconds);
  if (!options.stateFile.empty())
    text += " state=" + options.stateFile;
  for (const auto& [id, value] : options.set)
    text += " set:" + id + "=" + value;
  // Options not named above are recorded as given, so that no option that changes the sound
  // can leave an output looking complete.
  static const std::set<std::string> kNamed = {"-r",
                                               "--rate",
                                               "-f",
                                               "--format",
                                               "-p",
                                               "--preset",
                                               "-s",
                                               "--set",
                                               "--state",
                                               "--tail-threshold",
                                               "--max-tail",
                                               "--max-length",
                                               "-h",
                                               "--help",
                                               "--list-presets",
                                               "--list-parameters"};
  // Each option not named above is appended with all its words, in the order given.
  for (const auto& option : options.batch.jobOptions)
    if (!kNamed.contains(option.front()))
      for (const auto& word : option)
        text += " " + word;
  return text;
}

int runBatch(const Options& options, const std::string& executable) {
  const auto& batch = options.batch;
  // Paths are made absolute because each job is handed absolute paths.
  const fs::path outputDir = fs::absolute(batch.outputDir);
  std::error_code error;
  const fs::path manifestPath =
      batch.manifest.empty() ? outputDir / "manifest.csv" : fs::absolute(batch.manifest);
  const juce::File manifestFile(juce::String(manifestPath.string()));

  std::vector<std::string> inputs{options.input};
  inputs.insert(inputs.end(), batch.moreInputs.begin(), batch.moreInputs.end());
  const auto plan = planBatch(inputs, "." + batch.type, batch.shard, batch.shardCount);
  if (!plan.error.empty()) {
    std::fprintf(stderr, "norva-corvel-render: %s\n", plan.error.c_str());
    return 2;
  }

  // The error codes are not checked here; the is_directory test below decides.
  fs::create_directories(outputDir, error);
  fs::create_directories(manifestPath.parent_path(), error);
  if (!fs::is_directory(outputDir) || !fs::is_directory(manifestPath.parent_path())) {
    std::fprintf(stderr, "norva-corvel-render: cannot make the output folder '%s'\n",
                 batch.outputDir.c_str());
    return 2;
  }
  // One batch at a time writes a manifest: a second would lose the first one's records.
  const ManifestLock lock(manifestPath);
  if (!lock.held()) {
    std::fprintf(stderr,
                 lock.takenByAnother()
                     ? "norva-corvel-render: another batch is writing the manifest '%s' (give "
                       "each its own --manifest)\n"
                     : "norva-corvel-render: cannot write beside the manifest '%s'\n",
                 manifestPath.c_str());
    return 2;
  }

  // What earlier runs wrote, less the outputs that are gone since.
  Manifest manifest;
  if (manifestFile.exists()) {
    // A manifest that exists but cannot be parsed, or is not a regular file, stops the batch
    // rather than being overwritten.
    if (const auto problem = readManifest(manifestFile.loadFileAsString().toStdString(), manifest);
        !problem.empty() || !manifestFile.existsAsFile()) {
      std::fprintf(stderr,
                   "norva-corvel-render: the manifest '%s' cannot be read (%s): move it away to "
                   "render everything again\n",
                   manifestPath.c_str(), problem.empty() ? "not a file" : problem.c_str());
      return 2;
    }
  }
  // Rows whose output file is missing are dropped, so those items count as not complete.
  std::erase_if(manifest, [&](const auto& entry) {
    return !fs::is_regular_file(outputDir / fs::path(entry.first), error);
  });

  const std::string preset = options.preset;
  const std::string settings = batchSettings(options);
  std::vector<std::size_t> pending;
  for (std::size_t i = plan.items.size(); i-- > 0;) {
    const auto row = manifest.find(plan.items[i].output);
    // An item is complete only when its row matches its input, the preset, the settings and the
    // renderer version; a change to any of them renders it again.
    const bool complete = row != manifest.end() && row->second.file == plan.items[i].input &&
                          row->second.preset == preset && row->second.settings == settings &&
                          row->second.version == rendererVersion();
    if (!complete)
      pending.push_back(i); // taken from the back: in order
  }
  const std::size_t total = plan.items.size(), toRender = pending.size();
  std::printf("%zu files: %zu complete, %zu to render, %d at once\n", total, total - toRender,
              toRender, batch.jobs);
  std::fflush(stdout);

  struct sigaction action {};
  action.sa_handler = onStopSignal; // no SA_RESTART: the wait for a job returns at once
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP})
    sigaction(signal, &action, nullptr);

  const auto writeManifest = [&] {
    if (!foundation::core::writeTextAtomically(manifestFile, juce::String(manifestText(manifest))))
      std::fprintf(stderr, "norva-corvel-render: cannot write the manifest '%s'\n",
                   manifestPath.c_str());
  };
  // manifestChanged records rows added since the last write, so that the final write happens only
  // when one is needed.
  double manifestWritten = wallSeconds();
  bool manifestChanged = false;

  std::map<pid_t, Running> running;
  std::size_t done = 0, failed = 0;
  // Each pass fills the free job slots and then waits for one job to end.
  while ((!pending.empty() || !running.empty()) && stopSignal == 0) {
    while (!pending.empty() && static_cast<int>(running.size()) < batch.jobs && stopSignal == 0) {
      const std::size_t index = pending.back();
      pending.pop_back();
      const auto& item = plan.items[index];
      const fs::path output = outputDir / fs::path(item.output);
      fs::create_directories(output.parent_path(), error);
      fs::remove(partialOf(output), error); // left by a job that was stopped
      std::vector<std::string> arguments{"norva-corvel-render", fs::absolute(item.input).string(),
                                         "-o", output.string()};
      for (const auto& option : batch.jobOptions)
        arguments.insert(arguments.end(), option.begin(), option.end());
      const int errors = temporaryFile();
      // A job that cannot be started counts as both done and failed, and the next pending item is
      // tried.
      const pid_t pid = errors >= 0 ? spawn(executable, arguments, errors) : -1;
      if (pid < 0) {
        if (errors >= 0)
          ::close(errors);
        reportFailure(item.input, "the rendering could not be started");
        ++done;
        ++failed;
        continue;
      }
      running[pid] = {index, errors, wallSeconds()};
    }
    int status = 0;
    // waitpid(-1) takes any child; without SA_RESTART a signal makes it return -1, and the loop
    // condition then sees stopSignal.
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0)
      continue; // a signal: checked above
    const auto job = running.find(pid);
    // A child not in the map is ignored.
    if (job == running.end())
      continue;
    const auto [index, errors, started] = job->second;
    running.erase(job);
    const auto& item = plan.items[index];
    const double seconds = wallSeconds() - started;
    std::string message;
    // A job killed by a signal reports that signal; a non-zero exit reports the last line of its
    // stderr, or the status when it wrote nothing.
    if (WIFSIGNALED(status))
      message = "the rendering stopped on signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
      if (message = lastLine(errors); message.empty())
        message = "the rendering ended with status " + std::to_string(WEXITSTATUS(status));
    ::close(errors);
    // The job names its input by its full path; the report names it as the user did.
    if (const auto named = "'" + fs::absolute(item.input).string() + "': ";
        message.rfind(named, 0) == 0)
      message.erase(0, named.size());
    const fs::path output = outputDir / fs::path(item.output);
    ManifestRow row{item.input,        item.output, {},       {},
                    fixed(seconds, 2), preset,      settings, rendererVersion()};
    // A clean exit still fails when the output cannot be read back as stereo audio; a successful
    // read fills the row's length and peak.
    if (message.empty() && !measureOutput(output, row))
      message = "the output '" + output.string() + "' cannot be read back";
    ++done;
    if (!message.empty()) {
      reportFailure(item.input, message);
      ++failed;
      continue;
    }
    std::printf("[%zu/%zu] %s: %s s, peak %s dBFS, rendered in %s s\n", done, toRender,
                item.output.c_str(), fixed(std::stod(row.length), 1).c_str(), row.peak.c_str(),
                row.renderTime.c_str());
    std::fflush(stdout);
    manifest[item.output] = std::move(row);
    manifestChanged = true;
    // For example, with a row finishing every half second, the manifest is written about every
    // fourth row.
    if (wallSeconds() - manifestWritten >= kManifestIntervalSeconds) {
      writeManifest();
      manifestWritten = wallSeconds();
      manifestChanged = false;
    }
  }

  // Stopped: the jobs still running end too, and leave no partial files.
  for (const auto& [pid, job] : running)
    ::kill(pid, SIGTERM);
  for (const auto& [pid, job] : running) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(job.errors);
    fs::remove(partialOf(outputDir / fs::path(plan.items[job.item].output)), error);
  }
  // Also written when no manifest file exists yet, so a run that renders nothing still leaves one.
  if (manifestChanged || !manifestFile.existsAsFile())
    writeManifest();
  if (stopSignal != 0) {
    std::fprintf(stderr,
                 "norva-corvel-render: interrupted with %zu of %zu files done: run the same "
                 "command again to resume\n",
                 done - failed, toRender);
    // For example, SIGINT (2) gives exit status 130.
    return 128 + stopSignal;
  }
  std::printf("rendered %zu, complete before %zu, failed %zu; manifest %s\n", toRender - failed,
              total - toRender, failed, manifestPath.c_str());
  // Returns 1 when any item failed, and 0 when every item was rendered or already complete.
  return failed > 0 ? 1 : 0;
}

} // namespace norva::tools::render
