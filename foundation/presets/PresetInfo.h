// The description of one factory or user preset.
#pragma once

#include <juce_core/juce_core.h>

namespace norva::foundation::presets {

// One entry of a preset list.
struct PresetInfo {
  juce::String name;     // display name: factory name, or the user file's name
  juce::String category; // factory group ("Grand", ...), or "User" (stored untranslated)
  bool isFactory = false;
  juce::File file;       // user presets: the preset file; factory presets: none
  juce::String stateXml; // factory presets: the complete state as XML; user presets: empty
};

} // namespace norva::foundation::presets
