// The library of MIDI files offered by the player: registered folders and single files.
#pragma once

#include "foundation/core/Result.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace norva::piano {

// How far a scan of the registered folders may go. A folder of "/" or a network share must
// not hold the program for minutes: the walk stops at these bounds and says so.
struct LibraryScanLimits {
  int maximumDepth = 12;        // folder levels below a registered folder
  int maximumFiles = 5000;      // MIDI files one registered folder contributes
  int maximumEntries = 200000;  // directory entries looked at, over all folders
  double maximumSeconds = 10.0; // wall-clock time of the whole scan
};

// What a scan passed over; all zero and false for a complete scan.
struct LibraryScanReport {
  int unreadableFolders = 0;      // folders that could not be listed (no permission, vanished)
  int linkLoops = 0;              // folders reached a second time (symbolic-link loops and repeats)
  int tooDeepFolders = 0;         // folders below maximumDepth, not walked
  bool fileLimitReached = false;  // a folder had more MIDI files than maximumFiles
  bool entryLimitReached = false; // maximumEntries directory entries were looked at
  bool timeLimitReached = false;  // the scan ran out of time
  bool cancelled = false;         // the scan was cancelled

  // Whether anything was passed over.
  bool skippedAnything() const noexcept;
  // One translated line for the user: what was skipped, or empty when nothing was.
  juce::String describe() const;
};

// Walks the folders and single files of a library into a sorted song list within `limits`,
// stopping early when `cancel` becomes true. Any thread: it touches nothing but the file
// system and its arguments.
juce::Array<juce::File> scanLibrary(const juce::StringArray& folders,
                                    const juce::StringArray& files, const LibraryScanLimits& limits,
                                    const std::atomic<bool>& cancel, LibraryScanReport& report);

// The user's registered MIDI folders (scanned recursively) and single MIDI files, kept in a
// small JSON settings file, and the flat, sorted song list built from them. Message thread
// only; the song list is rebuilt in place after every change (a bounded walk, see
// LibraryScanLimits; LibraryScanner runs it off the message thread).
class LibraryScanner;

class MidiLibrary {
public:
  // Most files one registered folder contributes to the song list.
  static constexpr int kMaximumFilesPerFolder = LibraryScanLimits{}.maximumFiles;

  // ~/.config/NorvaKelm/Norva Corvel/midi-library.json (the user application-data folder).
  static juce::File defaultSettingsFile();

  // Reads the registrations from `settingsFile` (a missing or unreadable file gives empty
  // lists; the file is never written by reading) and builds the song list; `inBackground`:
  // every scan, the first one too, runs on a worker thread (see rescan).
  explicit MidiLibrary(juce::File settingsFile, bool inBackground = false);
  // Cancels a background scan and waits for its worker.
  ~MidiLibrary();
  MidiLibrary(MidiLibrary&&) noexcept;
  MidiLibrary& operator=(MidiLibrary&&) noexcept;
  // A copy of the registrations and lists that scans in the foreground.
  MidiLibrary(const MidiLibrary& other);
  MidiLibrary& operator=(const MidiLibrary& other);

  // Whether the file has a MIDI file extension (mid, midi or kar, in any case).
  static bool isMidiFile(const juce::File& file);

  // The settings file the registrations live in.
  const juce::File& getSettingsFile() const noexcept { return settingsFile; }
  // The registered folders, as full path names.
  const juce::StringArray& getFolders() const noexcept { return folders; }
  // The registered single files, as full path names.
  const juce::StringArray& getFiles() const noexcept { return files; }
  // The song list: the single files, then each folder's files.
  const juce::Array<juce::File>& getSongs() const noexcept { return songs; }
  // Whether the file's full path is among the registered single files.
  bool isSingleFile(const juce::File& file) const;

  // Registers an existing folder, rescans and saves; fails with code 2 for anything else.
  foundation::core::Status addFolder(const juce::File& folder);
  // Forgets a folder, rescans and saves.
  foundation::core::Status removeFolder(const juce::File& folder);
  // Registers an existing MIDI file, rescans and saves; fails with code 1 for anything else.
  foundation::core::Status addFile(const juce::File& file);
  // Forgets a single file, rescans and saves.
  foundation::core::Status removeFile(const juce::File& file);

  // Rebuilds the song list from the registrations, within the limits. In the background
  // mode it starts a scan on the worker and returns: the song list stays as it was until
  // collectScan takes the result.
  void rescan();
  // Takes a finished background scan into the song list; true when it did.
  bool collectScan();
  // Waits up to `milliseconds` for a background scan, then takes it if it finished; true when
  // no scan is left running.
  bool finishScan(int milliseconds);
  // Whether a background scan runs or waits to be taken.
  bool isScanning() const noexcept;
  // Stops a background scan early; collectScan then takes what it found, marked cancelled.
  void cancelScan() noexcept;
  // Takes a song list scanned elsewhere (LibraryScanner) for the current registrations.
  void takeScan(juce::Array<juce::File> scannedSongs, const LibraryScanReport& report);
  // What the latest scan passed over.
  const LibraryScanReport& getScanReport() const noexcept { return scanReport; }
  // The limits of every scan of this library (tests narrow them).
  void setScanLimits(const LibraryScanLimits& limits) noexcept { scanLimits = limits; }
  const LibraryScanLimits& getScanLimits() const noexcept { return scanLimits; }
  // Replaces the settings file atomically with the registrations; fails with code 3.
  foundation::core::Status save() const;

private:
  juce::File settingsFile;
  juce::StringArray folders;
  juce::StringArray files;
  juce::Array<juce::File> songs;
  LibraryScanLimits scanLimits;
  LibraryScanReport scanReport;
  std::unique_ptr<LibraryScanner> scanner; // the background mode's worker, else null
};

} // namespace norva::piano
