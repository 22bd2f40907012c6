// Scans a MIDI library's folders on a worker thread of its own, so that a folder of "/" or a
// slow share never holds the message thread: bounded by LibraryScanLimits and cancellable.
#pragma once

#include "piano/midi/MidiLibrary.h"

#include <atomic>
#include <optional>
#include <thread>

namespace norva::piano {

// One scan at a time on a worker thread. Message thread only (start, cancel, wait, take);
// the worker touches only the scanner's own copies.
class LibraryScanner {
public:
  // The finished scan: the song list and what it passed over.
  struct Result {
    juce::Array<juce::File> songs;
    LibraryScanReport report;
  };

  LibraryScanner() = default;
  // Cancels a running scan and waits for its worker.
  ~LibraryScanner();
  LibraryScanner(const LibraryScanner&) = delete;
  LibraryScanner& operator=(const LibraryScanner&) = delete;

  // Starts scanning the registrations (a running scan is cancelled first and its result
  // dropped).
  void start(const juce::StringArray& folders, const juce::StringArray& files,
             const LibraryScanLimits& limits);
  // Asks the running scan to stop; it finishes with what it found, marked cancelled.
  void cancel() noexcept;
  // Whether a scan was started and its result not taken yet.
  bool isBusy() const noexcept { return busy; }
  // Waits up to `milliseconds` for the running scan to finish; true when it has.
  bool waitFor(int milliseconds);
  // The finished scan's result, once; none while it runs or when nothing was started.
  std::optional<Result> take();

private:
  void join();

  std::thread worker;
  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  bool busy = false;
  Result result; // written by the worker before `finished`, read after it
};

} // namespace norva::piano
