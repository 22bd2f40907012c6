// The plug-in's own state chunk inside the state a host keeps for a VST3 or LV2 instance:
// reading it, and replacing it to give the plug-in a preset name through the host.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace norva::hosts {

// The binary XML chunk of the plug-in inside a host-side state of the format ("VST3": the
// component stream in the framework's host XML; "LV2": the state string property of the
// Turtle text). None when it is not found.
std::optional<juce::MemoryBlock> pluginChunkOf(const juce::String& format,
                                               const juce::MemoryBlock& hostState);

// The host-side state with the plug-in chunk replaced by other bytes (whatever the format
// keeps after the chunk stays).
std::optional<juce::MemoryBlock> withPluginChunk(const juce::String& format,
                                                 const juce::MemoryBlock& hostState,
                                                 const juce::MemoryBlock& chunk);

// The host-side state with the plug-in chunk's root given the attribute presetName.
std::optional<juce::MemoryBlock> withPresetName(const juce::String& format,
                                                const juce::MemoryBlock& hostState,
                                                const juce::String& presetName);

} // namespace norva::hosts
