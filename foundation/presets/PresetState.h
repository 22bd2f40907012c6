// Checks and repairs of parameter-tree states that come from preset files.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace norva::foundation::presets {

// Parses preset XML text; null unless it parses (within the subset the framework's reader
// handles safely) and its root element has the given tag.
std::unique_ptr<juce::XmlElement> parseStateXml(const juce::String& text,
                                                const juce::Identifier& rootTag);

// Removes every PARAM value that is not a finite single-precision number, so that such a
// parameter takes its default instead of a NaN or an overflowing value.
void removeUnusableValues(juce::ValueTree& state);

// The state to hand to the tree for a parsed preset: the root's properties, then one PARAM
// child per parameter of the tree in its order. A parameter the preset names takes the
// preset's last child for it (its default when that child has no usable value); one the
// preset does not name keeps its current value. Children naming no parameter are dropped.
juce::ValueTree stateForTree(const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree);

// Sets each parameter of `ids` that the parsed state names in no PARAM child to its default:
// for parameters that must not keep their current value when a state saved before they
// existed is loaded.
void defaultAbsentParameters(const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree,
                             const juce::StringArray& ids);

// Gives every PARAM child of the state that names a parameter of the tree but has no value
// the parameter's current value, so the state describes every parameter it lists.
void fillMissingValues(juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree);

} // namespace norva::foundation::presets
