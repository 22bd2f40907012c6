// Reading the binary XML state chunk of a processor safely: whatever bytes a host or a file
// hands over, the result is either a parameter state fit for the tree or nothing.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace norva::foundation {

// The XML text of a chunk in the framework's binary XML format (little-endian magic
// 0x21324356, little-endian text length, UTF-8 text, zero byte), read exactly as the framework
// reads it: at most the stated length, cut at the end of the data. None for anything else,
// and for text that is not valid UTF-8.
std::optional<juce::String> chunkText(const void* data, int sizeInBytes);

// The state to hand to the tree for a chunk: none unless the chunk parses (within a sane
// nesting depth) and its root is the tree's state type. Parameters the chunk names take its
// values (clamped to their ranges by the tree; the default when a PARAM child has no value),
// a parameter whose value is not a finite number and every parameter the chunk does not
// name keep their current values, and children naming no parameter are dropped.
std::optional<juce::ValueTree> stateFromChunk(const void* data, int sizeInBytes,
                                              juce::AudioProcessorValueTreeState& tree);

// Writes every parameter's value, as the tree holds it now, into its PARAM child. After a
// restore the tree keeps a chunk's value texts where they mean the value it already has
// (such as "1.000x" or an out-of-range number clamped to the current value); this makes the
// next saved state hold the values themselves.
void writeBackValues(juce::AudioProcessorValueTreeState& tree);

} // namespace norva::foundation
