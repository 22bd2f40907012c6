#include "piano/midi/MidiLibrary.h"

#include "foundation/core/AtomicFile.h"
#include "foundation/core/JsonText.h"
#include "foundation/core/TextFile.h"
#include "piano/midi/LibraryScanner.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <unistd.h>

namespace norva::piano {
namespace {

constexpr const char* foldersKey = "folders";
constexpr const char* filesKey = "files";
constexpr const char* midiExtensions = "mid;midi;kar";

// The entries of one list of the settings file. Strings, numbers and booleans are taken as
// their text; null, objects and arrays name no file (an object's text would be an address)
// and are skipped.
juce::StringArray readList(const juce::var& root, const char* key) {
  juce::StringArray list;
  if (const auto* array = root.getProperty(key, {}).getArray())
    for (const auto& entry : *array)
      if (entry.isString() || entry.isInt() || entry.isInt64() || entry.isDouble() ||
          entry.isBool())
        list.addIfNotAlreadyThere(entry.toString());
  return list;
}

juce::var toJsonArray(const juce::StringArray& list) {
  juce::Array<juce::var> array;
  for (const auto& entry : list)
    array.add(entry);
  return array;
}

// A song candidate with its name, which decides the order.
struct NamedFile {
  juce::String name;
  juce::File file;
};

// Case-insensitive natural order of file names (digit runs compare by value); names that
// compare equal fall back to the full path so that the order never depends on the order in
// which the file system lists a folder.
void sortNatural(std::vector<NamedFile>& list) {
  std::sort(list.begin(), list.end(), [](const NamedFile& a, const NamedFile& b) {
    const int order = a.name.compareNatural(b.name, false);
    if (order != 0)
      return order < 0;
    return a.file.getFullPathName().compare(b.file.getFullPathName()) < 0;
  });
}

// The directory's real location, so that a folder reached again through a symbolic link
// (or a link cycle) is walked only once.
std::string realLocation(const juce::File& directory) {
  std::error_code error;
  const auto path = std::filesystem::canonical(directory.getFullPathName().toStdString(), error);
  return error ? directory.getFullPathName().toStdString() : path.string();
}

// The shared budget of one scan: entries looked at and the deadline, checked as it goes.
struct ScanBudget {
  const LibraryScanLimits& limits;
  const std::atomic<bool>& cancel;
  LibraryScanReport& report;
  std::uint32_t deadline; // juce::Time::getMillisecondCounter() value
  int entries = 0;

  // Whether the scan must stop now (and why, in the report).
  bool exhausted() {
    if (cancel.load(std::memory_order_relaxed))
      report.cancelled = true;
    else if (entries >= limits.maximumEntries)
      report.entryLimitReached = true;
    else if (juce::Time::getMillisecondCounter() - deadline < 0x80000000u)
      report.timeLimitReached = true;
    else
      return false;
    return true;
  }
};

// Walks `root` depth-first in a fixed order (a folder's files by name, then its subfolders
// by name), following symbolic links, and keeps MIDI files not yet in `known` until the
// folder's share of files is kept or the budget runs out.
std::vector<NamedFile> scanFolder(const juce::File& root, std::unordered_set<juce::String>& known,
                                  ScanBudget& budget) {
  std::vector<NamedFile> kept;
  std::unordered_set<std::string> visited;
  std::vector<std::pair<juce::File, int>> stack{{root, 0}};
  const int limit = budget.limits.maximumFiles;
  while (!stack.empty() && !budget.exhausted()) {
    if (static_cast<int>(kept.size()) >= limit) {
      budget.report.fileLimitReached = true;
      break;
    }
    const auto [directory, depth] = stack.back();
    stack.pop_back();
    if (!visited.insert(realLocation(directory)).second) {
      ++budget.report.linkLoops;
      continue;
    }
    if (::access(directory.getFullPathName().toRawUTF8(), R_OK | X_OK) != 0) {
      ++budget.report.unreadableFolders;
      continue;
    }

    std::vector<NamedFile> entries;
    std::vector<NamedFile> subfolders;
    for (const auto& entry : juce::RangedDirectoryIterator(directory, false, "*",
                                                           juce::File::findFilesAndDirectories)) {
      const auto& file = entry.getFile();
      if (entry.isDirectory())
        subfolders.push_back({file.getFileName(), file});
      else
        entries.push_back({file.getFileName(), file});
      if (++budget.entries % 256 == 0 && budget.exhausted())
        break;
    }
    sortNatural(entries);
    sortNatural(subfolders);

    for (const auto& entry : entries) {
      if (!MidiLibrary::isMidiFile(entry.file))
        continue;
      if (static_cast<int>(kept.size()) >= limit) {
        budget.report.fileLimitReached = true;
        break;
      }
      if (known.insert(entry.file.getFullPathName()).second)
        kept.push_back(entry);
    }
    if (depth >= budget.limits.maximumDepth) {
      budget.report.tooDeepFolders += static_cast<int>(subfolders.size());
      continue;
    }
    // Reversed onto the stack, so the first subfolder by name is walked next.
    for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
      stack.emplace_back(it->file, depth + 1);
  }
  return kept;
}

foundation::core::Status saveFailed() {
  return foundation::core::Error{foundation::core::errorCode::kFileSystem,
                                 juce::translate("Cannot save the MIDI library")};
}

} // namespace

juce::File MidiLibrary::defaultSettingsFile() {
  return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
      .getChildFile("NorvaKelm")
      .getChildFile("Norva Corvel")
      .getChildFile("midi-library.json");
}

MidiLibrary::~MidiLibrary() = default;
MidiLibrary::MidiLibrary(MidiLibrary&&) noexcept = default;
MidiLibrary& MidiLibrary::operator=(MidiLibrary&&) noexcept = default;

MidiLibrary::MidiLibrary(const MidiLibrary& other)
    : settingsFile(other.settingsFile), folders(other.folders), files(other.files),
      songs(other.songs), scanLimits(other.scanLimits), scanReport(other.scanReport) {}

MidiLibrary& MidiLibrary::operator=(const MidiLibrary& other) {
  if (this != &other)
    *this = MidiLibrary(other);
  return *this;
}

MidiLibrary::MidiLibrary(juce::File file, bool inBackground)
    : settingsFile(std::move(file)),
      scanner(inBackground ? std::make_unique<LibraryScanner>() : nullptr) {
  // The user's file may be damaged or hostile: read with the size and nesting limits of
  // every user JSON file. Anything unreadable gives two empty lists.
  const auto text = foundation::core::readTextFile(settingsFile);
  const auto root = text ? foundation::core::parseUserJson(*text) : juce::var();
  folders = readList(root, foldersKey);
  files = readList(root, filesKey);
  rescan();
}

bool MidiLibrary::isMidiFile(const juce::File& file) {
  return file.hasFileExtension(midiExtensions);
}

bool MidiLibrary::isSingleFile(const juce::File& file) const {
  return files.contains(file.getFullPathName(), false);
}

foundation::core::Status MidiLibrary::addFolder(const juce::File& folder) {
  if (!folder.isDirectory())
    return foundation::core::Error{foundation::core::errorCode::kNothing,
                                   juce::translate("This folder does not exist")};
  folders.addIfNotAlreadyThere(folder.getFullPathName(), false);
  rescan();
  return save();
}

foundation::core::Status MidiLibrary::removeFolder(const juce::File& folder) {
  folders.removeString(folder.getFullPathName(), false);
  rescan();
  return save();
}

foundation::core::Status MidiLibrary::addFile(const juce::File& file) {
  if (!file.existsAsFile() || !isMidiFile(file))
    return foundation::core::Error{foundation::core::errorCode::kInvalid,
                                   juce::translate("This is not a MIDI file")};
  files.addIfNotAlreadyThere(file.getFullPathName(), false);
  rescan();
  return save();
}

foundation::core::Status MidiLibrary::removeFile(const juce::File& file) {
  files.removeString(file.getFullPathName(), false);
  rescan();
  return save();
}

void MidiLibrary::rescan() {
  if (scanner != nullptr) {
    scanner->start(folders, files, scanLimits);
    return;
  }
  const std::atomic<bool> never{false};
  LibraryScanReport report;
  auto scanned = scanLibrary(folders, files, scanLimits, never, report);
  takeScan(std::move(scanned), report);
}

void MidiLibrary::takeScan(juce::Array<juce::File> scannedSongs, const LibraryScanReport& report) {
  songs = std::move(scannedSongs);
  scanReport = report;
}

bool MidiLibrary::collectScan() {
  if (scanner == nullptr)
    return false;
  auto finished = scanner->take();
  if (!finished.has_value())
    return false;
  takeScan(std::move(finished->songs), finished->report);
  return true;
}

bool MidiLibrary::finishScan(int milliseconds) {
  if (scanner == nullptr)
    return true;
  scanner->waitFor(milliseconds);
  collectScan();
  return !scanner->isBusy();
}

bool MidiLibrary::isScanning() const noexcept {
  return scanner != nullptr && scanner->isBusy();
}

void MidiLibrary::cancelScan() noexcept {
  if (scanner != nullptr)
    scanner->cancel();
}

bool LibraryScanReport::skippedAnything() const noexcept {
  return unreadableFolders > 0 || linkLoops > 0 || tooDeepFolders > 0 || fileLimitReached ||
         entryLimitReached || timeLimitReached || cancelled;
}

juce::String LibraryScanReport::describe() const {
  juce::StringArray parts;
  if (unreadableFolders > 0)
    parts.add(juce::translate("{count} unreadable folders")
                  .replace("{count}", juce::String(unreadableFolders)));
  if (linkLoops > 0)
    parts.add(juce::translate("{count} folders reached twice through links")
                  .replace("{count}", juce::String(linkLoops)));
  if (tooDeepFolders > 0)
    parts.add(juce::translate("{count} folders nested too deeply")
                  .replace("{count}", juce::String(tooDeepFolders)));
  if (fileLimitReached)
    parts.add(juce::translate("files beyond 5000 in one folder"));
  if (entryLimitReached || timeLimitReached)
    parts.add(juce::translate("the rest of a folder too large to scan"));
  if (cancelled)
    parts.add(juce::translate("the rest of a cancelled scan"));
  if (parts.isEmpty())
    return {};
  return juce::translate("Skipped: {what}").replace("{what}", parts.joinIntoString(", "));
}

juce::Array<juce::File> scanLibrary(const juce::StringArray& folders,
                                    const juce::StringArray& files, const LibraryScanLimits& limits,
                                    const std::atomic<bool>& cancel, LibraryScanReport& report) {
  juce::Array<juce::File> songs;
  std::unordered_set<juce::String> known;

  std::vector<NamedFile> singles;
  for (const auto& path : files) {
    const juce::File file(path);
    // Only absolute paths name a file; anything else in a hand-edited settings file is kept
    // registered but lists nothing.
    if (juce::File::isAbsolutePath(path) && file.existsAsFile() &&
        known.insert(file.getFullPathName()).second)
      singles.push_back({file.getFileName(), file});
  }
  sortNatural(singles);
  for (const auto& single : singles)
    songs.add(single.file);

  ScanBudget budget{limits, cancel, report,
                    juce::Time::getMillisecondCounter() +
                        static_cast<std::uint32_t>(std::max(0.0, limits.maximumSeconds) * 1000.0)};
  for (const auto& path : folders) {
    if (!juce::File::isAbsolutePath(path))
      continue;
    const juce::File folder(path);
    if (!folder.isDirectory())
      continue;
    auto found = scanFolder(folder, known, budget);
    sortNatural(found);
    for (const auto& entry : found)
      songs.add(entry.file);
  }
  return songs;
}

foundation::core::Status MidiLibrary::save() const {
  auto* object = new juce::DynamicObject();
  const juce::var root(object);
  object->setProperty(foldersKey, toJsonArray(folders));
  object->setProperty(filesKey, toJsonArray(files));
  // The multi-line form of the JSON writer, which already ends its lines with CR LF.
  const auto text = juce::JSON::toString(root, false, 15);

  if (!settingsFile.getParentDirectory().createDirectory().wasOk())
    return saveFailed();
  if (!foundation::core::writeTextAtomically(settingsFile, text))
    return saveFailed();
  return foundation::core::Status::success();
}

} // namespace norva::piano
