// The common base of every Norva audio processor: buses, description, MIDI flags, the single
// dummy program, the parameter tree with its saved state, and a generic panel.
#pragma once

#include "foundation/ui/PanelDescription.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>

namespace norva::foundation {

// A processor described by an Info record and a parameter layout. Products derive from it
// and add the audio path; prepareToPlay, releaseResources and processBlock stay abstract.
class InternalPlugin : public juce::AudioPluginInstance {
public:
  // The static description of a product.
  struct Info {
    juce::String name;         // product name: plug-in name, descriptive name, panel title
    juce::String category;     // plug-in category text, such as "Instrument"
    int32_t uniqueId = 0;      // plug-in unique id, also used in the identifier string
    bool isInstrument = false; // no main audio input, always accepts MIDI
    bool hasSidechain = false; // adds a stereo input bus "Sidechain"
    int32_t stereoOutputs = 1; // stereo output buses (at least one is always made)
    bool producesMidi = false; // produces (and therefore also accepts) MIDI
  };

  // A processor with the buses of `product` and a parameter tree built from `layout`.
  InternalPlugin(Info product, juce::AudioProcessorValueTreeState::ParameterLayout layout);
  ~InternalPlugin() override;

  // The buses of a product: "Input" (not for instruments), "Sidechain", "Output", then
  // "Out 3+4", "Out 5+6", ... for further stereo outputs; all stereo and enabled.
  static BusesProperties busesFor(const Info& product);
  // The plug-in description of a product.
  static juce::PluginDescription makeDescription(const Info& product);

  // The product name.
  const juce::String getName() const override;
  // No tail by default.
  double getTailLengthSeconds() const override;
  // Instruments and MIDI producers accept MIDI.
  bool acceptsMidi() const override;
  // Whether the product produces MIDI.
  bool producesMidi() const override;
  // The generic panel editor of describePanel(); products replace it.
  juce::AudioProcessorEditor* createEditor() override;
  // Every product has an editor.
  bool hasEditor() const override;
  // One dummy program: presets are handled by the preset manager instead.
  int getNumPrograms() override;
  // Always program 0.
  int getCurrentProgram() override;
  // Does nothing.
  void setCurrentProgram(int index) override;
  // Always empty.
  const juce::String getProgramName(int index) override;
  // Does nothing.
  void changeProgramName(int index, const juce::String& newName) override;
  // The parameter tree as the framework's binary XML chunk.
  void getStateInformation(juce::MemoryBlock& destData) override;
  // Restores parameters from a chunk made by getStateInformation (parameters and attributes
  // it does not know are passed over). Anything else changes nothing and is said once, in the
  // host's log and in getStateProblem.
  void setStateInformation(const void* data, int sizeInBytes) override;
  // What went wrong with the last state given to setStateInformation (translated, for a
  // status line); empty when it was read.
  juce::String getStateProblem() const;
  // Main output stereo, main input stereo unless an instrument, other buses off or stereo.
  bool isBusesLayoutSupported(const BusesLayout& layout) const override;
  // Copies makeDescription(getInfo()) into the description.
  void fillInPluginDescription(juce::PluginDescription& description) const override;

  // The panel of all ranged parameters in processor order, six controls per section.
  virtual ui::PanelDescription describePanel();

  // The parameter tree.
  juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameterTree; }
  // The product's description record.
  const Info& getInfo() const noexcept { return pluginInfo; }
  // The plain-value atomic of a parameter, read lock-free by audio code; null for an
  // unknown id.
  std::atomic<float>* parameter(juce::StringRef id) const;
  // The sidechain bus inside a process buffer (channel pointers, no copy), when the product
  // has one and it is enabled in stereo.
  std::optional<juce::AudioBuffer<float>> sidechainOf(juce::AudioBuffer<float>& buffer);

protected:
  // Tells an LV2 host every parameter's value, as if each had just changed: the LV2 wrapper
  // reports values only when they change, and hosts cannot ask for them, so without this a
  // host shows what it guesses (Ardour: 0) until a value moves. Called after a state is
  // restored and when audio starts; does nothing in the other formats, where hosts read the
  // values themselves.
  void announceParametersToLv2Host();

private:
  juce::AudioProcessorValueTreeState parameterTree;
  Info pluginInfo;
  juce::String stateProblem; // message thread only, like setStateInformation

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InternalPlugin)
};

} // namespace norva::foundation
