// The library of MIDI files offered by the player: registered folders and single files.
#pragma once

#include "foundation/core/Result.h"

#include <juce_core/juce_core.h>

namespace norva::piano {

// The user's registered MIDI folders (scanned recursively) and single MIDI files, kept in a
// small JSON settings file, and the flat, sorted song list built from them. Message thread
// only; the song list is rebuilt in place after every change.
class MidiLibrary {
public:
  // Most files one registered folder contributes to the song list.
  static constexpr int kMaximumFilesPerFolder = 5000;

  // ~/.config/NorvaKelm/Norva Corvel/midi-library.json (the user application-data folder).
  static juce::File defaultSettingsFile();

  // Reads the registrations from `settingsFile` (a missing or unreadable file gives empty
  // lists; the file is never written by reading) and builds the song list.
  explicit MidiLibrary(juce::File settingsFile);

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

  // Rebuilds the song list from the registrations.
  void rescan();
  // Replaces the settings file atomically with the registrations; fails with code 3.
  foundation::core::Status save() const;

private:
  juce::File settingsFile;
  juce::StringArray folders;
  juce::StringArray files;
  juce::Array<juce::File> songs;
};

} // namespace norva::piano
