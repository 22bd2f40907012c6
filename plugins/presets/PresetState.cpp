/*
 * Guards state XML before it reaches the parameter tree. Text is parsed only when its nesting is
 * within limits and its root has the expected tag. PARAM values that are not finite or exceed
 * float range are then dropped. Missing values are filled from the tree's current values, so
 * running the fill after the removal puts the current value in place of each dropped one.
 */
#include "plugins/presets/PresetState.h"

#include "plugins/core/NestingDepth.h"

#include <cmath>
#include <limits>

namespace norva::plugins::presets {
namespace {

const juce::Identifier paramType{"PARAM"};
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

} // namespace

std::unique_ptr<juce::XmlElement> parseStateXml(const juce::String& text,
                                                const juce::Identifier& rootTag) {
  // The nesting check runs on the raw text, before any parsing.
  if (text.isEmpty() || !core::xmlNestingWithin(text))
    return nullptr;
  auto xml = juce::XmlDocument::parse(text);
  if (xml == nullptr || !xml->hasTagName(rootTag.toString()))
    return nullptr;
  return xml;
}

void removeUnusableValues(juce::ValueTree& state) {
  for (auto child : state) {
    if (!child.hasType(paramType) || !child.hasProperty(valueProperty))
      continue;
    const double value = child.getProperty(valueProperty).toString().getDoubleValue();
    // A value beyond float's largest magnitude cannot become a float parameter value, so it is
    // treated like NaN.
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max())
      child.removeProperty(valueProperty, nullptr);
  }
}

void fillMissingValues(juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree) {
  for (auto child : state) {
    if (!child.hasType(paramType) || child.hasProperty(valueProperty))
      continue;
    // A PARAM whose id the tree does not know is left without a value.
    if (auto* value = tree.getRawParameterValue(child.getProperty(idProperty).toString()))
      child.setProperty(valueProperty, value->load(), nullptr);
  }
}

} // namespace norva::plugins::presets
