/*
 * Builds the piano's factory presets from embedded JSON resources and names the folder for user
 * presets. registerFactoryPresets reads an index array of ids and loads one document per id. For
 * each document it copies a shared base state, overwrites the matching parameter values, and hands
 * the result to the manager as XML.
 */
#include "piano/processor/PianoPresets.h"

#include "foundation/presets/PresetState.h"

#include <NorvaCorvelContent.h>

namespace norva::piano {
namespace {

// The embedded resource of that name parsed as JSON; void when missing or malformed.
juce::var readEmbeddedJson(const juce::String& resourceName) {
  int size = 0;
  const char* data = NorvaCorvelContent::getNamedResource(resourceName.toRawUTF8(), size);
  if (data == nullptr || size <= 0)
    return {};
  juce::var parsed;
  if (juce::JSON::parse(juce::String::fromUTF8(data, size), parsed).failed())
    return {};
  return parsed;
}

} // namespace

juce::File userPresetDirectory() {
  return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
      .getChildFile("NorvaKelm")
      .getChildFile("Norva Corvel")
      .getChildFile("presets");
}

void registerFactoryPresets(foundation::presets::PresetManager& manager,
                            juce::AudioProcessorValueTreeState& tree) {
  const auto index = readEmbeddedJson("presets_index_json");
  const auto* ids = index.getArray();
  // A missing index, or one that is not an array, registers nothing.
  if (ids == nullptr)
    return;

  // Taken once, outside the loop, so each preset starts from the same base and never from the
  // preset before it.
  auto defaults = tree.copyState();
  foundation::presets::fillMissingValues(defaults, tree);
  for (const auto& id : *ids) {
    // For example, the id "a-b" reads the resource "presets_a_b_json".
    const auto preset = readEmbeddedJson("presets_" + id.toString().replace("-", "_") + "_json");
    auto* parameters = preset.getProperty("parameters", {}).getDynamicObject();
    if (parameters == nullptr)
      continue;

    auto state = defaults.createCopy();
    for (const auto& member : parameters->getProperties()) {
      auto child = state.getChildWithProperty("id", member.name.toString());
      // Names with no matching parameter in the state are ignored.
      if (child.isValid())
        child.setProperty("value", member.value, nullptr);
    }
    // If no XML is produced, the preset is not registered.
    if (const auto xml = state.createXml())
      manager.addFactoryPreset(preset.getProperty("name", {}).toString(),
                               preset.getProperty("category", {}).toString(), xml->toString());
  }
}

} // namespace norva::piano
