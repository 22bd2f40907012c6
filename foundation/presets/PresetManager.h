// The preset list of one processor: embedded factory presets followed by the user's preset
// files, with load, save, delete, stepping and the current name kept in the parameter tree.
#pragma once

#include "foundation/core/Result.h"
#include "foundation/presets/PresetInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <utility>
#include <vector>

namespace norva::foundation::presets {

// Keeps, loads and saves the presets of one parameter tree. Message thread only.
class PresetManager {
public:
  // Told whenever the list or the current preset changes.
  class Listener {
  public:
    virtual ~Listener() = default;
    // The list was rebuilt or a preset was loaded.
    virtual void presetChanged() = 0;
  };

  // Extension of user preset files.
  static constexpr const char* fileExtension = ".norvapreset";
  // Property of the tree's root that holds the current preset's name.
  static constexpr const char* presetNameProperty = "presetName";

  // A manager for the tree, with user presets in the given folder (which may not exist yet).
  PresetManager(juce::AudioProcessorValueTreeState& parameterTree, juce::File userFolder);

  // The full list: factory presets in registration order, then user presets by name.
  const std::vector<PresetInfo>& getPresets() const noexcept { return presets; }
  // The folder that holds the user's preset files.
  const juce::File& getUserDirectory() const noexcept { return userFolder; }
  // The current preset's name, empty when none was ever loaded or saved.
  juce::String getCurrentName() const;
  // Index of the first preset named exactly as the current name; -1 if none.
  int getCurrentIndex() const;

  // Ids of per-instance parameters that loading a preset leaves unchanged.
  void setInstanceParameters(juce::StringArray ids);

  // Ids of parameters that take their default when a preset does not name them (it was saved
  // before they existed), where every other parameter keeps its value.
  void setDefaultWhenAbsent(juce::StringArray ids);

  // The user file name of a preset name: the name made legal, plus ".norvapreset".
  static juce::String fileNameFor(const juce::String& name);

  // Appends a factory preset holding a complete state as XML, then rescans.
  void addFactoryPreset(const juce::String& name, const juce::String& category,
                        const juce::String& stateXml);
  // Rebuilds the full list from the factory presets and the user folder; notifies.
  void rescanUserPresets();

  // Loads the preset at an index of the full list as one state replacement.
  foundation::core::Status load(int index);
  // Loads the preset after the current one, wrapping; the first when there is none.
  foundation::core::Status loadNext();
  // Loads the preset before the current one, wrapping; the last when there is none.
  foundation::core::Status loadPrevious();
  // Saves the current state as a user preset (overwriting one of the same file name). A
  // factory preset's name (in any case) is refused, so no two presets share a name.
  foundation::core::Status saveUserPreset(const juce::String& name);
  // Deletes the file of the user preset at an index of the full list.
  foundation::core::Status deleteUserPreset(int index);

  // The current state as XML text, without the current name; empty if it cannot be made.
  juce::String captureState() const;
  // True when the current name is a preset's and every parameter that preset sets (other
  // than the per-instance ones) has the preset's value now: the values are compared, not
  // the names.
  bool currentPresetMatches() const;
  // Whether `name` (trimmed, in any case) is a factory preset's.
  bool isFactoryName(const juce::String& name) const;

  // Adds a listener (at most once).
  void addListener(Listener* listener);
  // Removes a listener.
  void removeListener(Listener* listener);

private:
  foundation::core::Status applyXml(const juce::String& xmlText, const juce::String& name);
  void notify();

  juce::AudioProcessorValueTreeState& tree;
  juce::StringArray instanceParameters;
  juce::StringArray defaultWhenAbsent;
  juce::File userFolder;
  std::vector<PresetInfo> factoryPresets;
  std::vector<PresetInfo> presets;
  std::vector<Listener*> listeners;
  // The values each preset sets, by preset name; read on first use, cleared on a rescan.
  mutable std::map<juce::String, std::vector<std::pair<juce::String, float>>> presetValues;
};

} // namespace norva::foundation::presets
