// An offline host on the framework's plug-in hosting: loads the built VST3 and LV2 plug-ins,
// renders a MIDI file through each and compares with the processor driven directly, and
// round-trips the saved state through each format.
#include "plugins/JuceCompat.h"
#include "tests/hosts/StateWrapping.h"
#include "tests/plugins/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace norva::hosts {
namespace {

constexpr double sampleRate = 48000.0;
// Host block size in samples. The phrase's notes fall inside blocks; its pedal changes fall
// on block starts, because VST3 carries MIDI controllers as parameter changes, and the
// framework's VST3 hosting sends those without their position in the block (so the plug-in
// applies them at the block's start).
constexpr int blockSize = 500;
// Rendered length: the phrase and a short release.
constexpr double renderSeconds = 3.0;

const juce::File sourceRoot = testing::repositoryRoot();
const juce::File outputFolder{NORVA_HOST_OUTPUT_DIR};

juce::MidiMessageSequence phrase() {
  juce::FileInputStream in(sourceRoot.getChildFile("tests/hosts/phrase.mid"));
  juce::MidiFile file;
  EXPECT_TRUE(in.openedOk() && file.readFrom(in));
  file.convertTimestampTicksToSeconds();
  juce::MidiMessageSequence merged;
  for (int i = 0; i < file.getNumTracks(); ++i)
    merged.addSequence(*file.getTrack(i), 0.0);
  merged.updateMatchedPairs();
  return merged;
}

// The stereo output of a processor for the phrase, rendered block by block as a host would.
juce::AudioBuffer<float> render(juce::AudioProcessor& processor) {
  const int total = static_cast<int>(renderSeconds * sampleRate);
  processor.setPlayConfigDetails(processor.getTotalNumInputChannels(),
                                 processor.getTotalNumOutputChannels(), sampleRate, blockSize);
  processor.prepareToPlay(sampleRate, blockSize);
  const auto sequence = phrase();
  const int channels =
      std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
  juce::AudioBuffer<float> block(channels, blockSize);
  juce::AudioBuffer<float> result(2, total);
  juce::MidiBuffer midi;
  int next = 0;
  for (int start = 0; start < total; start += blockSize) {
    const int count = std::min(blockSize, total - start);
    midi.clear();
    for (; next < sequence.getNumEvents(); ++next) {
      const auto& message = sequence.getEventPointer(next)->message;
      const int position = juce::roundToInt(message.getTimeStamp() * sampleRate);
      if (position >= start + count)
        break;
      if (!message.isMetaEvent())
        midi.addEvent(message, position - start);
    }
    block.setSize(channels, count, false, false, true);
    block.clear();
    processor.processBlock(block, midi);
    for (int channel = 0; channel < 2; ++channel)
      result.copyFrom(channel, start, block, channel, 0, count);
  }
  processor.releaseResources();
  return result;
}

// Index of the first sample where the two renders differ; -1 when they are identical.
int firstDifference(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
  for (int i = 0; i < a.getNumSamples(); ++i)
    for (int channel = 0; channel < 2; ++channel)
      if (a.getSample(channel, i) != b.getSample(channel, i))
        return i;
  return -1;
}

void writeWav(const juce::AudioBuffer<float>& audio, const juce::String& name) {
  outputFolder.createDirectory();
  const auto file = outputFolder.getChildFile(name);
  file.deleteFile();
  juce::WavAudioFormat wav;
  std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(file);
  const auto writer = plugins::compat::createAudioFormatWriter(wav, stream, sampleRate, 2, 24);
  if (writer != nullptr)
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

// A fresh home folder for the test (shared settings, plug-in folders) and the framework.
class Host : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    plugins::compat::addPluginFormat(formats, std::make_unique<juce::VST3PluginFormat>());
    plugins::compat::addPluginFormat(formats, std::make_unique<juce::LV2PluginFormat>());
  }

  juce::AudioPluginFormat& format(const juce::String& name) {
    for (auto* each : formats.getFormats())
      if (each->getName() == name)
        return *each;
    throw std::runtime_error("no such format");
  }

  // A new instance of the built plug-in of a format.
  std::unique_ptr<juce::AudioPluginInstance> load(const juce::String& formatName) {
    auto& hosting = format(formatName);
    juce::String identifier = juce::File(NORVA_VST3_BUNDLE).getFullPathName();
    if (formatName == "LV2") {
      const juce::File bundle(NORVA_LV2_BUNDLE);
      hosting.searchPathsForPlugins(
          juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()), false, false);
      identifier = NORVA_LV2_URI;
    }
    juce::OwnedArray<juce::PluginDescription> types;
    hosting.findAllTypesForFile(types, identifier);
    EXPECT_EQ(types.size(), 1) << formatName;
    if (types.isEmpty())
      return nullptr;
    juce::String error;
    auto instance = hosting.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
    EXPECT_NE(instance, nullptr) << formatName << ": " << error;
    return instance;
  }

  juce::ScopedJuceInitialiser_GUI gui;
  testing::ScratchFolder home;
  juce::AudioPluginFormatManager formats;
};

class EachFormat : public Host, public ::testing::WithParamInterface<const char*> {};

TEST_P(EachFormat, DescribesTheProduct) {
  auto instance = load(GetParam());
  ASSERT_NE(instance, nullptr);
  const auto description = instance->getPluginDescription();
  EXPECT_EQ(description.name, NORVA_PRODUCT_NAME);
  EXPECT_TRUE(description.isInstrument);
  EXPECT_EQ(instance->getTotalNumInputChannels(), 0);
  EXPECT_EQ(instance->getTotalNumOutputChannels(), 2);
  EXPECT_TRUE(instance->acceptsMidi());
  if (juce::String(GetParam()) == "LV2")
    EXPECT_EQ(description.fileOrIdentifier, NORVA_LV2_URI);
  else
    EXPECT_EQ(description.manufacturerName, "NorvaKelm");

  std::unique_ptr<juce::AudioProcessor> direct(createPluginFilter());
  EXPECT_GE(instance->getParameters().size(), direct->getParameters().size());
}

TEST_P(EachFormat, RendersTheSameSamplesAsTheProcessorDrivenDirectly) {
  auto instance = load(GetParam());
  ASSERT_NE(instance, nullptr);
  std::unique_ptr<juce::AudioProcessor> direct(createPluginFilter());

  const auto reference = render(*direct);
  const auto hosted = render(*instance);
  writeWav(reference, "direct.wav");
  writeWav(hosted, juce::String(GetParam()) + ".wav");

  EXPECT_GT(reference.getMagnitude(0, reference.getNumSamples()), 1.0e-3f) << "the phrase sounds";
  EXPECT_EQ(firstDifference(reference, hosted), -1);
}

// The hosted parameter with this display name.
juce::AudioProcessorParameter* hostedParameter(juce::AudioPluginInstance& instance,
                                               const juce::String& name) {
  for (auto* each : instance.getParameters())
    if (each->getName(256) == name)
      return each;
  return nullptr;
}

TEST_P(EachFormat, SavedStateRestoresParametersAndPresetNameInANewInstance) {
  auto first = load(GetParam());
  ASSERT_NE(first, nullptr);
  first->prepareToPlay(sampleRate, blockSize);
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::MidiBuffer midi;

  // Some parameters moved through the host, the way automation or a generic UI would.
  std::unique_ptr<juce::AudioProcessor> direct(createPluginFilter());
  int moved = 0;
  for (auto* each : direct->getParameters()) {
    if (moved == 6)
      break;
    auto* hosted = hostedParameter(*first, each->getName(256));
    ASSERT_NE(hosted, nullptr) << each->getName(256);
    hosted->setValueNotifyingHost(moved % 2 == 0 ? 0.8f : 0.15f);
    ++moved;
  }
  first->processBlock(buffer, midi);

  // The preset name lives in the plug-in's own state chunk inside the format's state.
  juce::MemoryBlock saved;
  first->getStateInformation(saved);
  const juce::String format = GetParam();
  auto withName = withPresetName(format, saved, "Host preset");
  ASSERT_TRUE(withName.has_value());
  first->setStateInformation(withName->getData(), static_cast<int>(withName->getSize()));
  first->processBlock(buffer, midi);
  first->getStateInformation(saved);
  const auto chunk = pluginChunkOf(format, saved);
  ASSERT_TRUE(chunk.has_value());
  const auto xml =
      juce::AudioProcessor::getXmlFromBinary(chunk->getData(), static_cast<int>(chunk->getSize()));
  ASSERT_NE(xml, nullptr);
  EXPECT_EQ(xml->getStringAttribute("presetName"), "Host preset");

  auto second = load(GetParam());
  ASSERT_NE(second, nullptr);
  second->prepareToPlay(sampleRate, blockSize);
  second->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
  second->processBlock(buffer, midi);

  // The hosted parameters of the new instance show the restored values, as the processor
  // holds them when it is given the same chunk directly. (LV2 control ports are linear over
  // the plain range; VST3 parameters use the processor's own normalised values.)
  direct->setStateInformation(chunk->getData(), static_cast<int>(chunk->getSize()));
  for (auto* each : direct->getParameters()) {
    const auto name = each->getName(256);
    auto* restored = hostedParameter(*second, name);
    ASSERT_NE(restored, nullptr) << name;
    const auto& range = static_cast<juce::RangedAudioParameter*>(each)->getNormalisableRange();
    const float hostedPlain = format == "LV2"
                                  ? range.start + restored->getValue() * (range.end - range.start)
                                  : range.convertFrom0to1(restored->getValue());
    EXPECT_NEAR(hostedPlain, range.convertFrom0to1(each->getValue()),
                1.0e-4f * (range.end - range.start))
        << name;
  }
  juce::MemoryBlock reloaded;
  second->getStateInformation(reloaded);
  const auto reloadedChunk = pluginChunkOf(format, reloaded);
  ASSERT_TRUE(reloadedChunk.has_value());
  EXPECT_EQ(*reloadedChunk, *chunk);
}

TEST_P(EachFormat, DamagedPluginStateLeavesTheParametersAsTheyWere) {
  auto instance = load(GetParam());
  ASSERT_NE(instance, nullptr);
  instance->prepareToPlay(sampleRate, blockSize);
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::MidiBuffer midi;
  for (int i = 0; i < 4; ++i)
    instance->getParameters()[i]->setValueNotifyingHost(0.7f);
  instance->processBlock(buffer, midi);

  juce::MemoryBlock saved;
  instance->getStateInformation(saved);
  const juce::String format = GetParam();
  const auto chunk = pluginChunkOf(format, saved);
  ASSERT_TRUE(chunk.has_value());
  // The intact state once more, so that the host shows the values as the plug-in holds them
  // (a choice set to 0.7 of its travel holds its nearest choice).
  instance->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
  instance->processBlock(buffer, midi);
  std::vector<float> before;
  for (auto* each : instance->getParameters())
    before.push_back(each->getValue());

  const juce::String foreign = "<OTHER><PARAM id=\"volume\" value=\"-20\"/></OTHER>";
  juce::MemoryBlock otherRoot;
  juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(foreign), otherRoot);
  const std::pair<const char*, juce::MemoryBlock> cases[] = {
      {"cut short", juce::MemoryBlock(chunk->getData(), chunk->getSize() / 2)},
      {"garbage", juce::MemoryBlock("\x01\x02 not a chunk at all \xff\xfe", 27)},
      {"another root", otherRoot},
  };
  for (const auto& [what, damaged] : cases) {
    const auto state = withPluginChunk(format, saved, damaged);
    ASSERT_TRUE(state.has_value()) << what;
    instance->setStateInformation(state->getData(), static_cast<int>(state->getSize()));
    instance->processBlock(buffer, midi);
    for (int i = 0; i < instance->getParameters().size(); ++i)
      EXPECT_FLOAT_EQ(instance->getParameters()[i]->getValue(), before[static_cast<size_t>(i)])
          << what << ": " << instance->getParameters()[i]->getName(64);
    juce::MemoryBlock after;
    instance->getStateInformation(after);
    EXPECT_EQ(pluginChunkOf(format, after), chunk) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat, ::testing::Values("VST3", "LV2"));

} // namespace
} // namespace norva::hosts
