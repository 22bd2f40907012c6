// The piano's factory presets (embedded JSON) and the folder of the user's presets.
#pragma once

#include "foundation/presets/PresetManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace norva::piano {

// The user's preset folder: NorvaKelm/Norva Corvel/presets in the application-data folder.
juce::File userPresetDirectory();

// Registers the embedded factory presets, in the order of the embedded index, with the
// manager. Each holds the tree's current state (every parameter at its default when called
// from the processor's constructor) with the preset's own values set. Ids whose document is
// missing or malformed are skipped.
void registerFactoryPresets(foundation::presets::PresetManager& manager,
                            juce::AudioProcessorValueTreeState& tree);

} // namespace norva::piano
