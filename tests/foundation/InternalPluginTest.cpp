// The plug-in base: buses and layouts, description, programs, generic panel and the sidechain.
#include "tests/foundation/TestPlugin.h"

#include <gtest/gtest.h>

namespace norva::foundation {
namespace {

using testing::TestPlugin;
using Info = InternalPlugin::Info;

// An effect is built from the shared test info, with the sidechain flag and the number of stereo
// output pairs under test.
Info effectInfo(bool sidechain, int32_t outputs) {
  Info info = testing::testInfo();
  info.isInstrument = false;
  info.hasSidechain = sidechain;
  info.stereoOutputs = outputs;
  return info;
}

// Besides listing names, this helper checks that every bus defaults to stereo and is enabled, and
// it tags any failure with the bus name.
juce::StringArray busNames(const juce::AudioProcessor& processor, bool input) {
  juce::StringArray names;
  for (int i = 0; i < processor.getBusCount(input); ++i) {
    const auto* bus = processor.getBus(input, i);
    EXPECT_EQ(bus->getDefaultLayout(), juce::AudioChannelSet::stereo()) << bus->getName();
    EXPECT_TRUE(bus->isEnabledByDefault()) << bus->getName();
    names.add(bus->getName());
  }
  return names;
}

// An instrument has no input bus. An effect gets "Input", plus "Sidechain" when it has one; output
// bus k after the main one is named for its channel pair, so three outputs give Output, Out 3+4
// and Out 5+6.
TEST(InternalPlugin, BusesFollowTheInfo) {
  const TestPlugin instrument;
  EXPECT_EQ(busNames(instrument, true), juce::StringArray());
  EXPECT_EQ(busNames(instrument, false), juce::StringArray("Output"));

  const TestPlugin effect(effectInfo(true, 3));
  EXPECT_EQ(busNames(effect, true), juce::StringArray("Input", "Sidechain"));
  EXPECT_EQ(busNames(effect, false), juce::StringArray("Output", "Out 3+4", "Out 5+6"));

  // Fewer than one stereo output still makes the main output.
  const TestPlugin none(effectInfo(false, 0));
  EXPECT_EQ(busNames(none, true), juce::StringArray("Input"));
  EXPECT_EQ(busNames(none, false), juce::StringArray("Output"));
}

TEST(InternalPlugin, LayoutsNeedStereoMainBusesAndOffOrStereoOthers) {
  const auto stereo = juce::AudioChannelSet::stereo();
  const auto mono = juce::AudioChannelSet::mono();
  const auto off = juce::AudioChannelSet::disabled();
  // The lambda builds a layout from the bus sets in order, main bus first.
  const auto layout = [](juce::Array<juce::AudioChannelSet> inputs,
                         juce::Array<juce::AudioChannelSet> outputs) {
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses = std::move(inputs);
    result.outputBuses = std::move(outputs);
    return result;
  };

  const TestPlugin instrument;
  const TestPlugin effect(effectInfo(true, 2));
  // Each case holds a reference to a plug-in, so the plug-ins must outlive the table, which they
  // do because both share this scope.
  struct Case {
    const char* what;
    const TestPlugin& processor;
    juce::AudioProcessor::BusesLayout layout;
    bool supported;
  };
  // The table keeps these rules: a main bus must be stereo, and any other bus must be stereo or
  // off. An effect needs its main input. A bus listed past the instrument's own buses is accepted
  // only when it is off.
  const Case cases[] = {
      {"instrument stereo out", instrument, layout({}, {stereo}), true},
      {"instrument mono out", instrument, layout({}, {mono}), false},
      {"instrument no out", instrument, layout({}, {}), false},
      {"instrument second out off", instrument, layout({}, {stereo, off}), true},
      {"instrument second out mono", instrument, layout({}, {stereo, mono}), false},
      {"instrument extra input off", instrument, layout({off}, {stereo}), true},
      {"instrument extra input mono", instrument, layout({mono}, {stereo}), false},
      {"effect all stereo", effect, layout({stereo, stereo}, {stereo, stereo}), true},
      {"effect sidechain off", effect, layout({stereo, off}, {stereo, off}), true},
      {"effect sidechain mono", effect, layout({stereo, mono}, {stereo, stereo}), false},
      {"effect main input off", effect, layout({off, stereo}, {stereo, stereo}), false},
      {"effect main input mono", effect, layout({mono}, {stereo}), false},
      {"effect no input", effect, layout({}, {stereo}), false},
      {"effect 5.1 out", effect, layout({stereo}, {juce::AudioChannelSet::create5point1()}), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.processor.isBusesLayoutSupported(c.layout), c.supported) << c.what;
}

TEST(InternalPlugin, DescriptionFields) {
  const TestPlugin instrument;
  juce::PluginDescription description;
  // These fields are filled in first, so the test shows that fillInPluginDescription overwrites
  // them.
  description.pluginFormatName = "something else";
  description.hasSharedContainer = true;
  instrument.fillInPluginDescription(description);

  EXPECT_EQ(description.name, "Test Tone");
  EXPECT_EQ(description.descriptiveName, "Test Tone");
  EXPECT_EQ(description.pluginFormatName, "Norva");
  EXPECT_EQ(description.category, "Instrument");
  EXPECT_EQ(description.manufacturerName, "Norva Kelm");
  EXPECT_EQ(description.version, "1.0");
  // The identifier is "norva:" followed by the unique id in decimal: 0x4E560001 is 20054 * 65536 +
  // 1 = 1314258945.
  EXPECT_EQ(description.fileOrIdentifier, "norva:1314258945");
  EXPECT_EQ(description.lastFileModTime, juce::Time());
  EXPECT_EQ(description.lastInfoUpdateTime, juce::Time());
  EXPECT_EQ(description.deprecatedUid, 0x4E560001);
  EXPECT_EQ(description.uniqueId, 0x4E560001);
  EXPECT_TRUE(description.isInstrument);
  EXPECT_EQ(description.numInputChannels, 0);
  EXPECT_EQ(description.numOutputChannels, 2);
  EXPECT_FALSE(description.hasSharedContainer);
  EXPECT_FALSE(description.hasARAExtension);

  // An effect has two inputs; the outputs stay 2 whatever the number of output buses.
  const auto effect = InternalPlugin::makeDescription(effectInfo(false, 3));
  EXPECT_FALSE(effect.isInstrument);
  EXPECT_EQ(effect.numInputChannels, 2);
  EXPECT_EQ(effect.numOutputChannels, 2);

  // A negative id is written as a signed decimal.
  Info negative = testing::testInfo();
  // A negative id is printed as a signed value, not wrapped to an unsigned one.
  negative.uniqueId = -5;
  EXPECT_EQ(InternalPlugin::makeDescription(negative).fileOrIdentifier, "norva:-5");
}

TEST(InternalPlugin, MidiFlagsProgramsAndEditor) {
  TestPlugin instrument;
  EXPECT_EQ(instrument.getName(), "Test Tone");
  EXPECT_TRUE(instrument.acceptsMidi());
  EXPECT_FALSE(instrument.producesMidi());
  EXPECT_EQ(instrument.getTailLengthSeconds(), 0.0);
  EXPECT_TRUE(instrument.hasEditor());

  // There is a single program: choosing program 3 and renaming program 0 are both ignored, so the
  // current program stays 0 and its name stays empty.
  EXPECT_EQ(instrument.getNumPrograms(), 1);
  EXPECT_EQ(instrument.getCurrentProgram(), 0);
  instrument.setCurrentProgram(3);
  instrument.changeProgramName(0, "Renamed");
  EXPECT_EQ(instrument.getCurrentProgram(), 0);
  EXPECT_EQ(instrument.getProgramName(0), "");

  const TestPlugin effect(effectInfo(false, 1));
  EXPECT_FALSE(effect.acceptsMidi());
  // Producing MIDI also makes the effect accept MIDI, while a plain effect accepts none.
  Info producer = effectInfo(false, 1);
  producer.producesMidi = true;
  const TestPlugin midiEffect(producer);
  EXPECT_TRUE(midiEffect.acceptsMidi());
  EXPECT_TRUE(midiEffect.producesMidi());
}

TEST(InternalPlugin, ParameterPointersAreTheTreesAtomics) {
  TestPlugin processor;
  EXPECT_EQ(processor.parameter("nothing"), nullptr);
  auto* gain = processor.parameter("gain");
  ASSERT_NE(gain, nullptr);
  // The pointer is the tree's own raw atomic, not a copy, so a set through the plug-in shows up in
  // the load on the next line.
  EXPECT_EQ(gain, processor.getParameterState().getRawParameterValue("gain"));
  processor.set("gain", -6.0f);
  EXPECT_FLOAT_EQ(gain->load(), -6.0f);
}

// Controls fill sections of six in parameter order: nine parameters give one section of 6 and one
// of 3, and each section carries the same title and height.
TEST(InternalPlugin, GenericPanelHasSixControlsPerSectionInParameterOrder) {
  // Five parameters plus four extra floats: nine ranged parameters.
  TestPlugin processor(testing::testInfo(), 4);
  const auto panel = processor.describePanel();
  EXPECT_EQ(panel.name, "Test Tone");
  ASSERT_EQ(panel.sections.size(), 2u);

  const char* const ids[] = {"gain",   "tone",   "shape",  "mute",  "transpose",
                             "extra0", "extra1", "extra2", "extra3"};
  size_t next = 0;
  for (const auto& section : panel.sections) {
    EXPECT_EQ(section.title, "Parameters");
    EXPECT_FALSE(section.customComponent);
    EXPECT_EQ(section.customHeight, 220);
    for (const auto& control : section.controls) {
      EXPECT_EQ(control.kind, ui::ControlKind::parameter);
      EXPECT_EQ(control.id, ids[next++]);
      EXPECT_TRUE(control.displayName.isEmpty());
      EXPECT_TRUE(control.tooltip.isEmpty());
      EXPECT_FALSE(control.valueSource || control.onClick || control.statusSource);
    }
  }
  EXPECT_EQ(panel.sections[0].controls.size(), 6u);
  EXPECT_EQ(panel.sections[1].controls.size(), 3u);

  // Exactly six parameters make one full section.
  TestPlugin six(testing::testInfo(), 1);
  EXPECT_EQ(six.describePanel().sections.size(), 1u);
}

TEST(InternalPlugin, SidechainIsTheStereoSidechainBusOnly) {
  // The buffer has six channels: the main input takes channels 0 and 1, and the sidechain takes 2
  // and 3.
  juce::AudioBuffer<float> buffer(6, 32);
  buffer.clear();

  TestPlugin effect(effectInfo(true, 1));
  // The default layout is applied first, so the plug-in knows the channel positions of its buses
  // before sidechainOf reads them.
  ASSERT_TRUE(effect.setBusesLayout(effect.getBusesLayout()));
  const auto sidechain = effect.sidechainOf(buffer);
  ASSERT_TRUE(sidechain.has_value());
  EXPECT_EQ(sidechain->getNumChannels(), 2);
  EXPECT_EQ(sidechain->getNumSamples(), 32);
  // The channels of input bus 1 inside the process buffer, not a copy.
  EXPECT_EQ(sidechain->getReadPointer(0), buffer.getReadPointer(2));
  EXPECT_EQ(sidechain->getReadPointer(1), buffer.getReadPointer(3));

  // A disabled sidechain gives nothing.
  auto layout = effect.getBusesLayout();
  // Only the sidechain bus is turned off; the main input stays stereo, so the layout is still
  // supported.
  layout.inputBuses.getReference(1) = juce::AudioChannelSet::disabled();
  ASSERT_TRUE(effect.setBusesLayout(layout));
  EXPECT_FALSE(effect.sidechainOf(buffer).has_value());

  // Without a sidechain bus there is none.
  TestPlugin plain(effectInfo(false, 1));
  EXPECT_FALSE(plain.sidechainOf(buffer).has_value());

  // An instrument's sidechain is its only input bus.
  Info instrumentInfo = testing::testInfo();
  instrumentInfo.hasSidechain = true;
  // With no main input, the sidechain is input bus 0, so its view starts at channel 0 of the
  // buffer.
  TestPlugin instrument(instrumentInfo);
  EXPECT_EQ(busNames(instrument, true), juce::StringArray("Sidechain"));
  const auto instrumentSidechain = instrument.sidechainOf(buffer);
  ASSERT_TRUE(instrumentSidechain.has_value());
  EXPECT_EQ(instrumentSidechain->getReadPointer(0), buffer.getReadPointer(0));
}

} // namespace
} // namespace norva::foundation
