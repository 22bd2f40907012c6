// An offline host on the framework's plug-in hosting: loads the built VST3 and LV2 plug-ins,
// renders a MIDI file through each and compares with the processor driven directly, and
// round-trips the saved state through each format.
#include "foundation/JuceCompat.h"
#include "foundation/presets/PresetManager.h"
#include "piano/processor/PianoControl.h"
#include "tests/foundation/TestSupport.h"
#include "tests/hosts/StateWrapping.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include <dlfcn.h>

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
  const auto writer = foundation::compat::createAudioFormatWriter(wav, stream, sampleRate, 2, 24);
  if (writer != nullptr)
    writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

// A fresh home folder for the test (shared settings, plug-in folders) and the framework.
class Host : public ::testing::Test {
protected:
  void SetUp() override {
    ::setenv("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    foundation::compat::addPluginFormat(formats, std::make_unique<juce::VST3PluginFormat>());
    foundation::compat::addPluginFormat(formats, std::make_unique<juce::LV2PluginFormat>());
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

// Counts the samples of the first two channels that are NaN, infinite or subnormal.
int unusableSamples(const juce::AudioBuffer<float>& buffer) {
  int count = 0;
  for (int channel = 0; channel < 2; ++channel)
    for (int i = 0; i < buffer.getNumSamples(); ++i) {
      const int kind = std::fpclassify(buffer.getSample(channel, i));
      count += kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL ? 1 : 0;
    }
  return count;
}

// The peak of a forte middle C played for a second after `silentBlocks` blocks of silence.
float peakOfOneNote(juce::AudioPluginInstance& instance, int silentBlocks) {
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::MidiBuffer midi;
  for (int block = 0; block < silentBlocks; ++block) {
    buffer.clear();
    instance.processBlock(buffer, midi);
  }
  midi.addEvent(juce::MidiMessage::noteOn(1, 60, static_cast<juce::uint8>(100)), 0);
  float peak = 0.0f;
  for (int block = 0; block < static_cast<int>(sampleRate) / blockSize; ++block) {
    buffer.clear();
    instance.processBlock(buffer, midi);
    midi.clear();
    EXPECT_EQ(unusableSamples(buffer), 0);
    peak = std::max(peak, buffer.getMagnitude(0, blockSize));
  }
  return peak;
}

// Every parameter the host sees (the plug-in's own, and the VST3 ones that carry MIDI
// controllers and bypass) set to values no parameter can use while notes and pedals sound:
// the output stays finite and free of subnormals, and once the parameters are back at their
// defaults the instrument plays as a fresh one does.
TEST_P(EachFormat, UnusableParameterValuesWhileNotesAndPedalsSound) {
  auto fresh = load(GetParam());
  auto instance = load(GetParam());
  ASSERT_NE(fresh, nullptr);
  ASSERT_NE(instance, nullptr);
  for (auto* each : {fresh.get(), instance.get()}) {
    each->setPlayConfigDetails(0, 2, sampleRate, blockSize);
    each->prepareToPlay(sampleRate, blockSize);
  }
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const std::pair<const char*, float> values[] = {
      {"NaN", std::numeric_limits<float>::quiet_NaN()},
      {"+inf", kInf},
      {"-inf", -kInf},
      {"1e30", 1.0e30f},
      {"-1e30", -1.0e30f},
      {"subnormal", 1.0e-40f},
      {"negative subnormal", -1.0e-40f},
      {"NaN again", std::numeric_limits<float>::quiet_NaN()},
  };
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::MidiBuffer midi;
  int key = 21;
  for (const auto& [what, value] : values) {
    for (auto* parameter : instance->getParameters())
      parameter->setValueNotifyingHost(value);
    // Half a second of a busy hand: a new key every block, the sustain pedal, una corda and
    // sostenuto moving under it.
    for (int block = 0; block < 48; ++block) {
      midi.clear();
      midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(30 + block)), 0);
      midi.addEvent(juce::MidiMessage::noteOff(1, key > 24 ? key - 3 : 108), blockSize / 2);
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, block % 3 == 0 ? 127 : 0), 0);
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 67, block % 5 == 0 ? 127 : 0), 0);
      midi.addEvent(juce::MidiMessage::controllerEvent(1, 66, block % 7 == 0 ? 127 : 0), 0);
      key = key == 108 ? 21 : key + 1;
      buffer.clear();
      instance->processBlock(buffer, midi);
      ASSERT_EQ(unusableSamples(buffer), 0) << what << ", block " << block;
    }
  }

  for (auto* parameter : instance->getParameters())
    parameter->setValueNotifyingHost(parameter->getDefaultValue());
  midi.clear();
  for (int controller : {64, 66, 67})
    midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, 0), 0);
  midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
  buffer.clear();
  instance->processBlock(buffer, midi);
  // Twenty seconds for what still rings to die away (strings the extremes left ringing long,
  // and a tuning asked for meanwhile waits for them), then the same note on both.
  const int silence = 20 * static_cast<int>(sampleRate) / blockSize;
  const float expected = peakOfOneNote(*fresh, silence);
  const float played = peakOfOneNote(*instance, silence);
  EXPECT_GT(expected, 1.0e-3f);
  EXPECT_NEAR(juce::Decibels::gainToDecibels(played), juce::Decibels::gainToDecibels(expected),
              1.0f);
}

// Runs the message loop (and with it the plug-in's own timers and window events) for a while.
void runMessages(int milliseconds) {
  const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(milliseconds);
  while (juce::Time::getMillisecondCounter() < end) {
    while (foundation::compat::dispatchWaitingMessage()) {
    }
    juce::Thread::sleep(10);
  }
}

// The parameter values (id → value, as the processor holds them, in single precision) and the
// preset name of a plug-in state chunk.
std::map<juce::String, float> valuesOf(const juce::MemoryBlock& chunk) {
  std::map<juce::String, float> values;
  const auto xml =
      juce::AudioProcessor::getXmlFromBinary(chunk.getData(), static_cast<int>(chunk.getSize()));
  if (xml == nullptr)
    return values;
  for (const auto* child : xml->getChildWithTagNameIterator("PARAM"))
    values[child->getStringAttribute("id")] =
        static_cast<float>(child->getDoubleAttribute("value"));
  values["presetName=" + xml->getStringAttribute("presetName")] = 1.0f;
  return values;
}

// The host's preset menu lists every factory preset by its name, and choosing one there gives
// the plug-in what choosing it in its own preset bar gives: every parameter and the name, still
// held after playing. (An LV2 host lists the bundle's presets in an order of its own.)
TEST_P(EachFormat, OffersTheFactoryPresetsAsProgramsThatSetWhatThePresetBarSets) {
  auto instance = load(GetParam());
  ASSERT_NE(instance, nullptr);
  std::unique_ptr<juce::AudioProcessor> direct(createPluginFilter());
  auto* control = dynamic_cast<piano::PianoControl*>(direct.get());
  ASSERT_NE(control, nullptr);
  juce::StringArray factory;
  for (const auto& preset : control->getPresetManager().getPresets())
    if (preset.isFactory)
      factory.add(preset.name);
  ASSERT_GE(factory.size(), 2);

  juce::StringArray offered;
  for (int i = 0; i < instance->getNumPrograms(); ++i)
    offered.add(instance->getProgramName(i));
  const juce::String format = GetParam();
  if (format == "VST3") {
    EXPECT_EQ(offered, factory);
  } else {
    auto sortedOffer = offered;
    auto sorted = factory;
    sortedOffer.sort(false);
    sorted.sort(false);
    EXPECT_EQ(sortedOffer, sorted);
  }

  // The last preset, then the second: the second choice replaces all of the first.
  for (const auto& name : {factory[factory.size() - 1], factory[1]}) {
    const int program = offered.indexOf(name);
    ASSERT_GE(program, 0) << name;
    instance->setCurrentProgram(program);
    EXPECT_EQ(instance->getCurrentProgram(), program) << name;
    ASSERT_TRUE(control->getPresetManager().load(factory.indexOf(name)));
    juce::MemoryBlock expected;
    direct->getStateInformation(expected);

    const auto hosted = render(*instance);
    EXPECT_GT(hosted.getMagnitude(0, hosted.getNumSamples()), 1.0e-3f) << name;
    juce::MemoryBlock saved;
    instance->getStateInformation(saved);
    const auto chunk = pluginChunkOf(format, saved);
    ASSERT_TRUE(chunk.has_value()) << name;
    EXPECT_EQ(valuesOf(*chunk), valuesOf(expected)) << name;
  }
}

// Lets X errors pass, as hosts do: the framework names window-manager atoms that a bare X
// server without a window manager does not know, and the default handler would end the test.
void tolerateXErrors() {
  using Handler = int (*)(void*, void*);
  void* x11 = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
  if (x11 == nullptr)
    return;
  if (auto* set = reinterpret_cast<Handler (*)(Handler)>(::dlsym(x11, "XSetErrorHandler")))
    set([](void*, void*) { return 0; });
}

// The plug-in's window in a window of the host at the piano window's size, grabbed from the
// display as a person sees it (the plug-in draws into a window of its own inside the host's,
// which only the display holds), kept as output/editor-<format>.png.
TEST_P(EachFormat, OpensThePianoWindow) {
  if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
    GTEST_SKIP() << "needs a display: the plugin_editors test runs this under Xvfb";
  tolerateXErrors();
  juce::DocumentWindow window("Host", juce::Colours::black, 0, false);
  window.setUsingNativeTitleBar(false);
  window.setTopLeftPosition(0, 0);
  window.addToDesktop();
  auto instance = load(GetParam());
  ASSERT_NE(instance, nullptr);
  ASSERT_TRUE(instance->hasEditor());
  std::unique_ptr<juce::AudioProcessorEditor> editor(instance->createEditorIfNeeded());
  ASSERT_NE(editor, nullptr);
  window.setContentNonOwned(editor.get(), true);
  window.setVisible(true);
  runMessages(3000);
  // The piano's window: wider than its 760-pixel panel, taller than its header and band.
  EXPECT_GE(editor->getWidth(), 760);
  EXPECT_GE(editor->getHeight(), 40 + 68 + 240);

  outputFolder.createDirectory();
  const auto file =
      outputFolder.getChildFile("editor-" + juce::String(GetParam()).toLowerCase() + ".png");
  file.deleteFile();
  juce::ChildProcess grab;
  ASSERT_TRUE(grab.start(
      juce::StringArray{"import", "-window",
                        juce::String(static_cast<juce::uint64>(
                            reinterpret_cast<juce::pointer_sized_uint>(editor->getWindowHandle()))),
                        file.getFullPathName()}));
  ASSERT_TRUE(grab.waitForProcessToFinish(30000));
  EXPECT_EQ(grab.getExitCode(), 0u) << grab.readAllProcessOutput();
  const auto image = juce::ImageFileFormat::loadFrom(file);
  ASSERT_TRUE(image.isValid()) << file.getFullPathName();
  window.clearContentComponent();
  editor.reset();
  if (juce::String(GetParam()) == "LV2")
    return; // the framework embeds an LV2 window through a second embedded window of its own,
            // which stays unpainted without a window manager; plugin-editors.sh shows the LV2
            // window in a real LV2 host instead

  // It shows the piano's window: the header and band colour across the top, the knobs' accent
  // further down.
  int header = 0, accent = 0;
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x) {
      const auto pixel = image.getPixelAt(x, y);
      header += pixel == juce::Colour(0xff222327) ? 1 : 0;
      accent += pixel == juce::Colour(0xff4f8cff) ? 1 : 0;
    }
  EXPECT_GT(header, 20000) << file.getFullPathName();
  EXPECT_GT(accent, 300) << file.getFullPathName();
}

INSTANTIATE_TEST_SUITE_P(Formats, EachFormat, ::testing::Values("VST3", "LV2"));

} // namespace
} // namespace norva::hosts
