/*
 * Supplies the shared base of the product processors, built from an Info record and a parameter
 * layout. The record shapes the buses, the plug-in description, the MIDI flags and the generic
 * panel. The constructor rebuilds the parameter tree in processor order, which getStateInformation
 * then writes as an XML chunk. setStateInformation reads such a chunk back through stateFromChunk,
 * replaces the tree, writes the values back and announces them to an LV2 host, in that order. A
 * failed read leaves the tree as it was and only records a message. sidechainOf finds the
 * sidechain bus inside a process buffer.
 */
#include "foundation/InternalPlugin.h"

#include "foundation/StateChunk.h"
#include "foundation/ui/PanelEditor.h"

namespace norva::foundation {
namespace {

// Controls per generic panel section: six knobs fit the section width comfortably.
constexpr size_t kControlsPerSection = 6;

} // namespace

InternalPlugin::InternalPlugin(Info productInfo,
                               juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioPluginInstance(busesFor(productInfo)),
      parameterTree(*this, nullptr, "PARAMETERS", std::move(layout)),
      pluginInfo(std::move(productInfo)) {
  // The tree starts with its PARAM children sorted by id; the saved state lists them in
  // processor order instead, so a chunk reads in the same order as the parameter list.
  juce::ValueTree ordered(parameterTree.state.getType());
  // Only ranged parameters get a PARAM child. Each starts at its default, turned from 0..1 into
  // the plain range: a default of 0.5 on a 0..10 range stores 5.
  for (auto* each : getParameters()) {
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(each)) {
      juce::ValueTree child("PARAM");
      child.setProperty("id", ranged->paramID, nullptr);
      child.setProperty("value", ranged->convertFrom0to1(ranged->getDefaultValue()), nullptr);
      ordered.appendChild(child, nullptr);
    }
  }
  // From here on, the tree holds the children in processor order rather than sorted by id.
  parameterTree.replaceState(ordered);
}

InternalPlugin::~InternalPlugin() = default;

juce::AudioProcessor::BusesProperties InternalPlugin::busesFor(const Info& product) {
  const auto stereo = juce::AudioChannelSet::stereo();
  BusesProperties buses;
  // Effects get the main input first, so the sidechain lands at index 1 for effects and index 0
  // for instruments; sidechainOf depends on this order.
  if (!product.isInstrument)
    buses = buses.withInput("Input", stereo, true);
  if (product.hasSidechain)
    buses = buses.withInput("Sidechain", stereo, true);
  buses = buses.withOutput("Output", stereo, true);
  // Extra stereo outputs are numbered from channel 3: k = 2 gives "Out 3+4" and k = 3 gives "Out
  // 5+6". A stereoOutputs of 1 or less adds none.
  for (int32_t k = 2; k <= product.stereoOutputs; ++k)
    buses = buses.withOutput("Out " + juce::String(2 * k - 1) + "+" + juce::String(2 * k), stereo,
                             true);
  return buses;
}

juce::PluginDescription InternalPlugin::makeDescription(const Info& product) {
  juce::PluginDescription description;
  description.name = product.name;
  description.descriptiveName = product.name;
  description.pluginFormatName = "Norva";
  description.category = product.category;
  description.manufacturerName = "Norva Kelm";
  description.version = "1.0";
  description.fileOrIdentifier = "norva:" + juce::String(product.uniqueId);
  description.lastFileModTime = juce::Time();
  description.lastInfoUpdateTime = juce::Time();
  description.deprecatedUid = product.uniqueId;
  description.uniqueId = product.uniqueId;
  description.isInstrument = product.isInstrument;
  // Only the main stereo pair is counted; sidechain and extra outputs are left out of these
  // counts.
  description.numInputChannels = product.isInstrument ? 0 : 2;
  description.numOutputChannels = 2;
  description.hasSharedContainer = false;
  description.hasARAExtension = false;
  return description;
}

const juce::String InternalPlugin::getName() const {
  return pluginInfo.name;
}

double InternalPlugin::getTailLengthSeconds() const {
  return 0.0;
}

bool InternalPlugin::acceptsMidi() const {
  return pluginInfo.isInstrument || pluginInfo.producesMidi;
}

bool InternalPlugin::producesMidi() const {
  return pluginInfo.producesMidi;
}

juce::AudioProcessorEditor* InternalPlugin::createEditor() {
  return new ui::PanelEditor(*this, parameterTree, describePanel());
}

bool InternalPlugin::hasEditor() const {
  return true;
}

int InternalPlugin::getNumPrograms() {
  return 1;
}

int InternalPlugin::getCurrentProgram() {
  return 0;
}

void InternalPlugin::setCurrentProgram(int) {}

const juce::String InternalPlugin::getProgramName(int) {
  return {};
}

void InternalPlugin::changeProgramName(int, const juce::String&) {}

void InternalPlugin::getStateInformation(juce::MemoryBlock& destData) {
  // If createXml yields nothing, destData is left untouched.
  if (const auto xml = parameterTree.copyState().createXml())
    copyXmlToBinary(*xml, destData);
}

void InternalPlugin::setStateInformation(const void* data, int sizeInBytes) {
  // The values are written back before they are announced, so an LV2 host is told the restored
  // values. A good read also clears any earlier problem.
  if (auto state = stateFromChunk(data, sizeInBytes, parameterTree)) {
    parameterTree.replaceState(*state);
    writeBackValues(parameterTree);
    announceParametersToLv2Host();
    stateProblem.clear();
    return;
  }
  // The tree is not touched on failure; the message stays until a later chunk is read.
  stateProblem = juce::translate("The saved state could not be read. Nothing was changed.");
  juce::Logger::writeToLog(pluginInfo.name + ": " + stateProblem);
}

juce::String InternalPlugin::getStateProblem() const {
  return stateProblem;
}

void InternalPlugin::announceParametersToLv2Host() {
  // Other wrappers skip this, since their hosts read the values themselves.
  if (wrapperType != wrapperType_LV2)
    return;
  for (auto* each : getParameters())
    each->sendValueChangedMessageToListeners(each->getValue());
}

bool InternalPlugin::isBusesLayoutSupported(const BusesLayout& layout) const {
  const auto stereo = juce::AudioChannelSet::stereo();
  const auto offOrStereo = [&](const juce::AudioChannelSet& set) {
    return set.isDisabled() || set == stereo;
  };

  if (layout.getMainOutputChannelSet() != stereo)
    return false;
  for (int i = 0; i < layout.inputBuses.size(); ++i) {
    const auto& set = layout.inputBuses.getReference(i);
    // For an effect, bus 0 is the main input and must be stereo. For an instrument, bus 0 is the
    // sidechain and may be off.
    const bool isMainInput = i == 0 && !pluginInfo.isInstrument;
    if (isMainInput ? set != stereo : !offOrStereo(set))
      return false;
  }
  // An effect offered no input bus at all is rejected.
  if (!pluginInfo.isInstrument && layout.inputBuses.isEmpty())
    return false;
  // Starts at 1 because the main output was checked above.
  for (int i = 1; i < layout.outputBuses.size(); ++i)
    if (!offOrStereo(layout.outputBuses.getReference(i)))
      return false;
  return true;
}

void InternalPlugin::fillInPluginDescription(juce::PluginDescription& description) const {
  description = makeDescription(pluginInfo);
}

ui::PanelDescription InternalPlugin::describePanel() {
  ui::PanelDescription panel;
  panel.name = pluginInfo.name;
  for (auto* each : getParameters()) {
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(each);
    if (ranged == nullptr)
      continue;
    // A new section starts when there is none or the last holds six controls. Thirteen ranged
    // parameters give sections of 6, 6 and 1, all titled "Parameters".
    if (panel.sections.empty() || panel.sections.back().controls.size() >= kControlsPerSection) {
      ui::Section section;
      section.title = juce::translate("Parameters");
      panel.sections.push_back(std::move(section));
    }
    ui::Control control;
    control.kind = ui::ControlKind::parameter;
    control.id = ranged->paramID;
    panel.sections.back().controls.push_back(std::move(control));
  }
  return panel;
}

std::atomic<float>* InternalPlugin::parameter(juce::StringRef id) const {
  return parameterTree.getRawParameterValue(id);
}

std::optional<juce::AudioBuffer<float>>
InternalPlugin::sidechainOf(juce::AudioBuffer<float>& buffer) {
  if (!pluginInfo.hasSidechain)
    return std::nullopt;
  // The sidechain follows the main input, or is the only input of an instrument.
  const int index = pluginInfo.isInstrument ? 0 : 1;
  if (getBusCount(true) < index + 1)
    return std::nullopt;
  const auto* bus = getBus(true, index);
  // Disabled, mono and empty layouts give no sidechain, so only an enabled multi-channel bus is
  // returned.
  if (bus == nullptr || bus->getCurrentLayout().isDisabled() || bus->getCurrentLayout().size() <= 1)
    return std::nullopt;
  // The returned buffer refers to the channels of `buffer`, so it is valid only while that buffer
  // is.
  return getBusBuffer(buffer, true, index);
}

} // namespace norva::foundation
