/*
 * Holds one processor's preset list as the factory entries followed by the user folder's files,
 * rebuilt by rescanUserPresets after every change. The current preset is tracked only by the name
 * stored on the tree's root. Loading goes through applyXml, which parses and repairs the XML with
 * the PresetState helpers, replaces the tree's state, restores per-instance parameters and then
 * stores the name. Saving captures the state without that name and writes it atomically. Listeners
 * are told after each rebuild and each load; the cached preset values behind currentPresetMatches
 * last until the next rebuild.
 */
#include "foundation/presets/PresetManager.h"

#include "foundation/core/AtomicFile.h"
#include "foundation/core/TextFile.h"
#include "foundation/i18n/Text.h"
#include "foundation/presets/PresetState.h"

#include <algorithm>
#include <cmath>

namespace norva::foundation::presets {
namespace {

using foundation::core::Error;
using foundation::core::Status;
namespace errorCode = foundation::core::errorCode;

// The group of user presets; translated where it is shown.
const char* const userCategory = NEEDS_TRANS("User");

// Errors for an index outside the full list and for stepping through an empty list.
Error noPresetAt() {
  return {errorCode::kInvalid, juce::translate("No preset at this position")};
}

Error noPresets() {
  return {errorCode::kNothing, juce::translate("No presets")};
}

} // namespace

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& parameterTree,
                             juce::File userPresetFolder)
    : tree(parameterTree), userFolder(std::move(userPresetFolder)) {
  // Builds the initial list; no listener can be registered yet, so this notification reaches
  // nobody.
  rescanUserPresets();
}

juce::String PresetManager::getCurrentName() const {
  return tree.state.getProperty(presetNameProperty).toString();
}

int PresetManager::getCurrentIndex() const {
  // Names are compared exactly, and factory entries come first, so a user file named like a
  // factory preset maps to the factory index.
  const auto current = getCurrentName();
  for (size_t i = 0; i < presets.size(); ++i)
    if (presets[i].name == current)
      return static_cast<int>(i);
  return -1;
}

void PresetManager::setInstanceParameters(juce::StringArray ids) {
  instanceParameters = std::move(ids);
}

void PresetManager::setDefaultWhenAbsent(juce::StringArray ids) {
  defaultWhenAbsent = std::move(ids);
}

juce::String PresetManager::fileNameFor(const juce::String& name) {
  return juce::File::createLegalFileName(name) + fileExtension;
}

void PresetManager::addFactoryPreset(const juce::String& name, const juce::String& category,
                                     const juce::String& stateXml) {
  factoryPresets.push_back({name, category, true, juce::File(), stateXml});
  // Rescanning keeps factory entries ahead of user ones and tells listeners about the new entry.
  rescanUserPresets();
}

void PresetManager::rescanUserPresets() {
  presets = factoryPresets;
  // Cached values are dropped because preset files may have been changed, added or removed since
  // they were read.
  presetValues.clear();

  std::vector<PresetInfo> userPresets;
  if (userFolder.isDirectory()) {
    for (const auto& file : userFolder.findChildFiles(juce::File::findFiles, false,
                                                      juce::String("*") + fileExtension)) {
      userPresets.push_back({file.getFileNameWithoutExtension(), userCategory, false, file, {}});
    }
  }
  // Case-insensitive by name; exact comparison breaks ties so the order never depends on
  // the order in which the file system lists the folder.
  std::sort(userPresets.begin(), userPresets.end(), [](const auto& a, const auto& b) {
    // For example "bass", "Alto", "Bass" sort as "Alto", "Bass", "bass": the last two tie when
    // case is ignored, and "B" precedes "b" in the exact comparison.
    if (const int order = a.name.compareIgnoreCase(b.name); order != 0)
      return order < 0;
    return a.name.compare(b.name) < 0;
  });
  presets.insert(presets.end(), userPresets.begin(), userPresets.end());
  notify();
}

Status PresetManager::load(int index) {
  if (index < 0 || index >= static_cast<int>(presets.size()))
    return noPresetAt();
  const auto& preset = presets[static_cast<size_t>(index)];
  // An unreadable user file yields empty text, which applyXml then rejects with a read error.
  const auto xmlText = preset.isFactory
                           ? preset.stateXml
                           : foundation::core::readTextFile(preset.file).value_or(juce::String());
  const auto name = preset.name; // the list may be rebuilt by a listener
  return applyXml(xmlText, name);
}

Status PresetManager::loadNext() {
  if (presets.empty())
    return noPresets();
  const int count = static_cast<int>(presets.size());
  // With five presets, no current preset (-1) gives index 0, and the last one (4) wraps to 0.
  return load((getCurrentIndex() + 1) % count);
}

Status PresetManager::loadPrevious() {
  if (presets.empty())
    return noPresets();
  const int current = getCurrentIndex();
  // Both index 0 and no current preset (-1) lead to the last entry.
  return load(current > 0 ? current - 1 : static_cast<int>(presets.size()) - 1);
}

Status PresetManager::saveUserPreset(const juce::String& name) {
  const auto trimmed = name.trim();
  if (trimmed.isEmpty())
    return Error{errorCode::kInvalid, juce::translate("The preset needs a name")};

  // A name made only of characters that files cannot hold leaves no file name.
  if (juce::File::createLegalFileName(trimmed).isEmpty())
    return Error{errorCode::kInvalid, juce::translate("The preset needs a name")};

  // The check also uses the legalised name, since that is what the file name and the listed name
  // will be.
  if (isFactoryName(trimmed))
    return Error{errorCode::kNotAllowed,
                 i18n::format(juce::translate("{name} is a factory preset: choose another name"),
                              {{"name", trimmed}})};

  const auto target = userFolder.getChildFile(fileNameFor(trimmed));
  if (!userFolder.isDirectory() && userFolder.createDirectory().failed())
    return Error{errorCode::kFileSystem,
                 i18n::format(juce::translate("Cannot create preset folder: {folder}"),
                              {{"folder", userFolder.getFullPathName()}})};

  const auto text = captureState();
  // An empty capture, from a state that cannot become XML, is reported as a write failure.
  if (text.isEmpty() || !foundation::core::writeTextAtomically(target, text))
    return Error{errorCode::kFileSystem,
                 i18n::format(juce::translate("Cannot write preset: {file}"),
                              {{"file", target.getFullPathName()}})};

  // The current name is the name the preset is listed under, which is the trimmed name
  // unless it held characters that files cannot hold.
  tree.state.setProperty(presetNameProperty, target.getFileNameWithoutExtension(), nullptr);
  // The name is set before the rescan, so listeners told by the rescan already see the saved
  // preset as current.
  rescanUserPresets();
  return Status::success();
}

Status PresetManager::deleteUserPreset(int index) {
  if (index < 0 || index >= static_cast<int>(presets.size()))
    return noPresetAt();
  const auto& preset = presets[static_cast<size_t>(index)];
  if (preset.isFactory)
    return Error{errorCode::kNotAllowed, juce::translate("Factory presets cannot be deleted")};
  if (!preset.file.deleteFile())
    return Error{errorCode::kFileSystem, juce::translate("Cannot delete preset")};
  // Deleting the current preset leaves its name on the tree; after the rescan getCurrentIndex
  // finds no entry for it and returns -1.
  rescanUserPresets();
  return Status::success();
}

juce::String PresetManager::captureState() const {
  auto state = tree.copyState();
  // The name is left out so that a preset file carries no name of its own; the listed name comes
  // from the file name.
  state.removeProperty(presetNameProperty, nullptr);
  fillMissingValues(state, tree);
  const auto xml = state.createXml();
  return xml != nullptr ? xml->toString() : juce::String();
}

bool PresetManager::isFactoryName(const juce::String& name) const {
  const auto trimmed = name.trim();
  const auto fileName = juce::File::createLegalFileName(trimmed);
  for (const auto& preset : factoryPresets)
    if (preset.name.equalsIgnoreCase(trimmed) || preset.name.equalsIgnoreCase(fileName))
      return true;
  return false;
}

bool PresetManager::currentPresetMatches() const {
  const int index = getCurrentIndex();
  if (index < 0)
    return false;
  const auto& preset = presets[static_cast<size_t>(index)];
  // Values are read once per name and then cached. Only parameters the tree has, that are not
  // per-instance and that carry a value take part, so a preset with none of them matches.
  auto found = presetValues.find(preset.name);
  if (found == presetValues.end()) {
    std::vector<std::pair<juce::String, float>> values;
    const auto text = preset.isFactory
                          ? preset.stateXml
                          : foundation::core::readTextFile(preset.file).value_or(juce::String());
    if (const auto xml = parseStateXml(text, tree.state.getType()))
      for (const auto* child : xml->getChildWithTagNameIterator("PARAM")) {
        const auto id = child->getStringAttribute("id");
        if (tree.getParameter(id) != nullptr && !instanceParameters.contains(id) &&
            child->hasAttribute("value"))
          values.emplace_back(id, static_cast<float>(child->getDoubleAttribute("value")));
      }
    found = presetValues.emplace(preset.name, std::move(values)).first;
  }
  for (const auto& [id, stored] : found->second) {
    // A stored 440 allows a difference of 0.00044; a stored 0.5 allows 0.000001, since the scale
    // never drops below 1.
    const float now = tree.getRawParameterValue(id)->load();
    // Within a millionth of the value: a value saved as text and read back still matches.
    if (std::abs(now - stored) > 1.0e-6f * std::max(1.0f, std::abs(stored)))
      return false;
  }
  return true;
}

void PresetManager::addListener(Listener* listener) {
  if (listener != nullptr &&
      std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
    listeners.push_back(listener);
}

void PresetManager::removeListener(Listener* listener) {
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

Status PresetManager::applyXml(const juce::String& xmlText, const juce::String& name) {
  // The root tag must equal the tree's own state type, so a preset of another processor is
  // rejected.
  const auto xml = parseStateXml(xmlText, tree.state.getType());
  if (xml == nullptr)
    return Error{errorCode::kFileSystem,
                 i18n::format(juce::translate("Cannot read preset: {name}"), {{"name", name}})};

  // Per-instance settings survive the load.
  std::vector<std::pair<juce::RangedAudioParameter*, float>> kept;
  // Normalised values are taken before the state is replaced and set back afterwards, notifying
  // the host.
  for (const auto& id : instanceParameters)
    if (auto* parameter = tree.getParameter(id))
      kept.emplace_back(parameter, parameter->getValue());

  tree.replaceState(stateForTree(*xml, tree));
  // Runs after the replacement because stateForTree gives parameters the file does not name their
  // current value; this call then resets the listed ones to their defaults.
  defaultAbsentParameters(*xml, tree, defaultWhenAbsent);

  for (const auto& [parameter, value] : kept)
    parameter->setValueNotifyingHost(value);

  // The name is stored last, after any name property copied from the file's root, so it names the
  // entry just loaded.
  tree.state.setProperty(presetNameProperty, name, nullptr);
  notify();
  return Status::success();
}

void PresetManager::notify() {
  // A listener may add or remove listeners while being told: walk a copy and skip those
  // removed meanwhile.
  const auto snapshot = listeners;
  for (auto* listener : snapshot)
    if (std::find(listeners.begin(), listeners.end(), listener) != listeners.end())
      listener->presetChanged();
}

} // namespace norva::foundation::presets
