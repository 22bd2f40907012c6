/*
 * Runs one library scan at a time on a worker thread. The worker writes result and then sets
 * finished with release ordering. waitFor and take read finished with acquire ordering before
 * result is touched. busy marks a scan that was started but whose result was not taken. start
 * cancels and joins any earlier worker first, so an old worker cannot overwrite the new result.
 */
#include "piano/midi/LibraryScanner.h"

#include <utility>

namespace norva::piano {

// The lambda captures this, so the worker must be joined before the members go away.
LibraryScanner::~LibraryScanner() {
  cancel();
  join();
}

void LibraryScanner::join() {
  if (worker.joinable())
    worker.join();
}

void LibraryScanner::start(const juce::StringArray& folders, const juce::StringArray& files,
                           const LibraryScanLimits& limits) {
  cancel();
  join();
  cancelled.store(false);
  finished.store(false);
  result = {};
  busy = true;
  // The lists and limits are captured by copy, so the caller's arrays may change while the worker
  // runs.
  worker = std::thread([this, folders, files, limits] {
    LibraryScanReport report;
    auto songs = scanLibrary(folders, files, limits, cancelled, report);
    result = Result{std::move(songs), report};
    finished.store(true, std::memory_order_release);
  });
}

void LibraryScanner::cancel() noexcept {
  cancelled.store(true, std::memory_order_relaxed);
}

bool LibraryScanner::waitFor(int milliseconds) {
  const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
  while (!finished.load(std::memory_order_acquire)) {
    // With nothing started, it returns at once instead of waiting out the time.
    if (!busy || juce::Time::getMillisecondCounter() >= end)
      return finished.load(std::memory_order_acquire);
    juce::Thread::sleep(1);
  }
  return true;
}

std::optional<LibraryScanner::Result> LibraryScanner::take() {
  if (!busy || !finished.load(std::memory_order_acquire))
    return std::nullopt;
  // The worker has already set finished, so this join returns promptly and the move below reads a
  // completed result.
  join();
  busy = false;
  return std::move(result);
}

} // namespace norva::piano
