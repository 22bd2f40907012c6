/*
 * Turns a parsed preset file into a state the parameter tree can take. parseStateXml checks the
 * root tag, removeUnusableValues drops bad numbers, stateForTree rebuilds one PARAM child per tree
 * parameter, and defaultAbsentParameters then resets chosen parameters the file never named.
 * fillMissingValues serves the other direction, completing a captured state before it is written.
 */
#include "foundation/presets/PresetState.h"

#include "foundation/core/XmlText.h"

#include <cmath>
#include <limits>
#include <map>

namespace norva::foundation::presets {
namespace {

const juce::Identifier paramType{"PARAM"};
const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

} // namespace

std::unique_ptr<juce::XmlElement> parseStateXml(const juce::String& text,
                                                const juce::Identifier& rootTag) {
  auto xml = foundation::core::parseUserXml(text);
  if (xml == nullptr || !xml->hasTagName(rootTag.toString()))
    return nullptr;
  return xml;
}

void removeUnusableValues(juce::ValueTree& state) {
  for (auto child : state) {
    if (!child.hasType(paramType) || !child.hasProperty(valueProperty))
      continue;
    // Values are parsed from their text, so 1e39 is a valid double but exceeds the
    // single-precision maximum of about 3.4e38 and is removed, as are infinities.
    const double value = child.getProperty(valueProperty).toString().getDoubleValue();
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max())
      child.removeProperty(valueProperty, nullptr);
  }
}

juce::ValueTree stateForTree(const juce::XmlElement& xml,
                             juce::AudioProcessorValueTreeState& tree) {
  auto source = juce::ValueTree::fromXml(xml);
  removeUnusableValues(source);

  std::map<juce::String, juce::ValueTree> named; // the last child of each id
  for (auto child : source)
    if (child.hasType(paramType))
      named[child.getProperty(idProperty).toString()] = child;

  juce::ValueTree state(source.getType());
  state.copyPropertiesFrom(source, nullptr);
  // Walking the tree's parameters, not the file's children, fixes the order and drops ids the tree
  // does not know; parameters that are not ranged get no child.
  for (auto* parameter : tree.processor.getParameters()) {
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
    if (ranged == nullptr)
      continue;
    juce::ValueTree child;
    if (const auto found = named.find(ranged->paramID); found != named.end()) {
      child = found->second.createCopy();
      // The default is converted out of the normalised 0 to 1 range because the state holds values
      // in the parameter's own range.
      if (!child.hasProperty(valueProperty))
        child.setProperty(valueProperty, ranged->convertFrom0to1(ranged->getDefaultValue()),
                          nullptr);
    } else {
      child = juce::ValueTree(paramType);
      child.setProperty(idProperty, ranged->paramID, nullptr);
      child.setProperty(valueProperty, tree.getRawParameterValue(ranged->paramID)->load(), nullptr);
    }
    state.appendChild(child, nullptr);
  }
  return state;
}

void defaultAbsentParameters(const juce::XmlElement& xml, juce::AudioProcessorValueTreeState& tree,
                             const juce::StringArray& ids) {
  for (const auto& id : ids) {
    bool named = false;
    // The raw XML is searched, so a PARAM child that names the id counts as named even when its
    // value was unusable and removed.
    for (const auto* child : xml.getChildWithTagNameIterator(paramType.toString()))
      named = named || child->getStringAttribute(idProperty.toString()) == id;
    if (auto* parameter = tree.getParameter(id); parameter != nullptr && !named)
      parameter->setValueNotifyingHost(parameter->getDefaultValue());
  }
}

void fillMissingValues(juce::ValueTree& state, juce::AudioProcessorValueTreeState& tree) {
  for (auto child : state) {
    if (!child.hasType(paramType) || child.hasProperty(valueProperty))
      continue;
    if (auto* value = tree.getRawParameterValue(child.getProperty(idProperty).toString()))
      child.setProperty(valueProperty, value->load(), nullptr);
  }
}

} // namespace norva::foundation::presets
