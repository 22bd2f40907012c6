/*
 * Tests PresetManager, which lists factory presets (state XML added in order) followed by user
 * presets read from .norvapreset files in a folder, and loads, saves and deletes them against a
 * parameter tree. The fixture pairs a TreeProcessor with four parameters and a manager on a
 * presets folder that does not exist yet. The current preset is the name in the tree state's
 * "presetName" property, and the tests expect the current index to follow that name. Error codes:
 * 1 for a bad name or position, 2 for no presets, 3 for file errors, 5 for deleting a factory
 * preset.
 */
#include "foundation/presets/PresetManager.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace norva::foundation::presets {
namespace {

// volume runs from -24 to 12 in steps of 0.1 with default 0, and warmth from 0 to 1 with default
// 0.5. model is a three-way choice starting at index 0, and compOn is off by default. These
// defaults are what the fallback tests expect.
juce::AudioProcessorValueTreeState::ParameterLayout smallLayout() {
  juce::AudioProcessorValueTreeState::ParameterLayout layout;
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"volume", 1}, "Volume", juce::NormalisableRange<float>(-24.0f, 12.0f, 0.1f),
      0.0f));
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"warmth", 1}, "Warmth", juce::NormalisableRange<float>(0.0f, 1.0f), 0.5f));
  layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{"model", 1}, "Model",
                                                          juce::StringArray{"A", "B", "C"}, 0));
  layout.add(
      std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"compOn", 1}, "Comp", false));
  return layout;
}

// Counts presetChanged notifications, so tests can check how many a call sent.
struct CountingListener : PresetManager::Listener {
  int calls = 0;
  void presetChanged() override { ++calls; }
};

class PresetManagerTest : public ::testing::Test {
protected:
  testing::ScratchFolder scratch;
  juce::File folder = scratch.child("NorvaKelm").getChildFile("presets");
  testing::TreeProcessor processor{smallLayout()};
  // Declared after processor, so processor.tree exists when the manager is built.
  PresetManager manager{processor.tree, folder};

  // A state XML with the given values for volume and warmth, every other parameter default.
  juce::String stateWith(float volume, float warmth) {
    // The old values are saved and restored, so building a factory state leaves the processor as
    // it was.
    const float previousVolume = processor.value("volume");
    const float previousWarmth = processor.value("warmth");
    processor.set("volume", volume);
    processor.set("warmth", warmth);
    const auto xml = manager.captureState();
    processor.set("volume", previousVolume);
    processor.set("warmth", previousWarmth);
    return xml;
  }

  // Index 0 is Studio (0, 0.5), 1 is Bright (-6, 0.2) and 2 is Hall (3, 0.9); the first two share
  // category Grand.
  void addFactoryPresets() {
    manager.addFactoryPreset("Studio", "Grand", stateWith(0.0f, 0.5f));
    manager.addFactoryPreset("Bright", "Grand", stateWith(-6.0f, 0.2f));
    manager.addFactoryPreset("Hall", "Concert", stateWith(3.0f, 0.9f));
  }

  void writeUserFile(const juce::String& name, const juce::String& content) {
    folder.createDirectory();
    ASSERT_TRUE(folder.getChildFile(name + ".norvapreset").replaceWithText(content));
  }

  std::vector<juce::String> names() const {
    std::vector<juce::String> result;
    for (const auto& preset : manager.getPresets())
      result.push_back(preset.name);
    return result;
  }
};

TEST_F(PresetManagerTest, FactoryPresetsComeFirstInOrderThenUserPresetsByNameIgnoringCase) {
  addFactoryPresets();
  EXPECT_EQ(names(), (std::vector<juce::String>{"Studio", "Bright", "Hall"}));
  EXPECT_FALSE(folder.exists()); // a missing folder yields no user presets

  for (const char* name : {"gamma", "beta", "Alpha"})
    writeUserFile(name, stateWith(1.0f, 0.1f));
  // Neither subfolders nor other extensions are presets.
  folder.getChildFile("sub").createDirectory();
  folder.getChildFile("sub").getChildFile("deep.norvapreset").replaceWithText("x");
  folder.getChildFile("notes.txt").replaceWithText("x");
  // Files written directly into the folder appear in the list after a rescan.
  manager.rescanUserPresets();

  EXPECT_EQ(names(),
            (std::vector<juce::String>{"Studio", "Bright", "Hall", "Alpha", "beta", "gamma"}));
  const auto& user = manager.getPresets()[3];
  EXPECT_FALSE(user.isFactory);
  EXPECT_EQ(user.category, "User");
  EXPECT_EQ(user.file, folder.getChildFile("Alpha.norvapreset"));
  // A user preset holds no state in the list; its file is read when it is loaded.
  EXPECT_TRUE(user.stateXml.isEmpty());
  const auto& factory = manager.getPresets()[2];
  EXPECT_TRUE(factory.isFactory);
  EXPECT_EQ(factory.category, "Concert");
  EXPECT_EQ(factory.file, juce::File());
}

TEST_F(PresetManagerTest, LoadingAFactoryPresetReplacesEveryParameterAndSetsTheName) {
  addFactoryPresets();
  processor.set("model", 2.0f);
  processor.set("compOn", 1.0f);
  CountingListener listener;
  manager.addListener(&listener);
  manager.addListener(&listener); // at most once

  // Bright's state was captured with model and compOn at their defaults, so loading it resets the
  // 2 and 1 set above back to 0.
  ASSERT_TRUE(manager.load(1).ok());
  EXPECT_FLOAT_EQ(processor.value("volume"), -6.0f);
  EXPECT_FLOAT_EQ(processor.value("warmth"), 0.2f);
  EXPECT_FLOAT_EQ(processor.value("model"), 0.0f);
  EXPECT_FLOAT_EQ(processor.value("compOn"), 0.0f);
  EXPECT_EQ(manager.getCurrentName(), "Bright");
  EXPECT_EQ(manager.getCurrentIndex(), 1);
  EXPECT_EQ(listener.calls, 1);

  // Editing a parameter keeps the name.
  processor.set("volume", 5.0f);
  EXPECT_EQ(manager.getCurrentName(), "Bright");
  manager.removeListener(&listener);
  ASSERT_TRUE(manager.load(0).ok());
  // After removeListener, load(0) sends no further call.
  EXPECT_EQ(listener.calls, 1);
  EXPECT_FLOAT_EQ(processor.value("volume"), 0.0f);
}

TEST_F(PresetManagerTest, NextAndPreviousWrapAroundAndStartFromTheEnds) {
  // With an empty list, next and previous both fail with code 2.
  EXPECT_EQ(manager.loadNext().error().code, 2);
  EXPECT_EQ(manager.loadNext().error().message, "No presets");
  EXPECT_EQ(manager.loadPrevious().error().code, 2);

  addFactoryPresets();
  // -1 means no current preset. Next from none goes to the first preset, and previous from the
  // first wraps to the last (2).
  ASSERT_EQ(manager.getCurrentIndex(), -1);
  ASSERT_TRUE(manager.loadNext().ok());
  EXPECT_EQ(manager.getCurrentIndex(), 0);
  ASSERT_TRUE(manager.loadPrevious().ok());
  EXPECT_EQ(manager.getCurrentIndex(), 2);
  ASSERT_TRUE(manager.loadNext().ok());
  EXPECT_EQ(manager.getCurrentIndex(), 0);
  ASSERT_TRUE(manager.loadNext().ok());
  EXPECT_EQ(manager.getCurrentIndex(), 1);
  ASSERT_TRUE(manager.loadPrevious().ok());
  EXPECT_EQ(manager.getCurrentIndex(), 0);

  // A current name that matches no preset counts as none.
  processor.tree.state.setProperty("presetName", "Gone", nullptr);
  ASSERT_TRUE(manager.loadPrevious().ok());
  EXPECT_EQ(manager.getCurrentIndex(), 2);
}

TEST_F(PresetManagerTest, SavingTrimsTheNameWritesTheFileAndOverwritesOnTheSecondSave) {
  addFactoryPresets();
  CountingListener listener;
  manager.addListener(&listener);
  processor.set("volume", -3.0f);
  // The name is trimmed to "My Sound", and the new user preset follows the three factory ones at
  // index 3.
  ASSERT_TRUE(manager.saveUserPreset("  My Sound  ").ok());

  const auto file = folder.getChildFile("My Sound.norvapreset");
  ASSERT_TRUE(file.existsAsFile());
  EXPECT_EQ(manager.getCurrentName(), "My Sound");
  EXPECT_EQ(manager.getCurrentIndex(), 3);
  EXPECT_EQ(listener.calls, 1);

  // The file: UTF-8 without byte-order mark, XML header, CR LF, root PARAMETERS with one
  // PARAM per parameter and no presetName.
  juce::MemoryBlock bytes;
  file.loadFileAsData(bytes);
  const auto text = bytes.toString();
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
  EXPECT_FALSE(text.replace("\r\n", "").contains("\n"));
  EXPECT_FALSE(text.contains("presetName"));
  const auto xml = juce::parseXML(text);
  ASSERT_NE(xml, nullptr);
  EXPECT_TRUE(xml->hasTagName("PARAMETERS"));
  // One PARAM for each of the four parameters in smallLayout.
  EXPECT_EQ(xml->getNumChildElements(), 4);
  for (auto* param : xml->getChildIterator()) {
    EXPECT_TRUE(param->hasTagName("PARAM"));
    EXPECT_TRUE(param->hasAttribute("id"));
    EXPECT_TRUE(param->hasAttribute("value"));
  }

  processor.set("volume", 7.0f);
  // Saving the same name again overwrites the file: the list still has four entries and the folder
  // one file.
  ASSERT_TRUE(manager.saveUserPreset("My Sound").ok());
  EXPECT_EQ(names().size(), 4u);
  processor.set("volume", 0.0f);
  ASSERT_TRUE(manager.load(3).ok());
  EXPECT_FLOAT_EQ(processor.value("volume"), 7.0f);
  EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST_F(PresetManagerTest, ANameWithIllegalCharactersIsListedAndCurrentUnderItsFileName) {
  ASSERT_TRUE(manager.saveUserPreset("Bright: A/B?").ok());
  // The listed name comes from the file name without its extension, which may differ from the
  // typed name; the saved preset is still found as current.
  const auto fileName = PresetManager::fileNameFor("Bright: A/B?");
  EXPECT_EQ(fileName, juce::File::createLegalFileName("Bright: A/B?") + ".norvapreset");
  ASSERT_TRUE(folder.getChildFile(fileName).existsAsFile());
  ASSERT_EQ(names().size(), 1u);
  EXPECT_EQ(names()[0], folder.getChildFile(fileName).getFileNameWithoutExtension());
  EXPECT_EQ(manager.getCurrentIndex(), 0);
}

TEST_F(PresetManagerTest, SavingWithoutAUsableNameFailsAndChangesNothing) {
  for (const char* name : {"", "   ", "\t\n", "???"}) {
    const auto result = manager.saveUserPreset(name);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error().code, 1);
    EXPECT_EQ(result.error().message, "The preset needs a name");
  }
  EXPECT_FALSE(folder.exists());
  EXPECT_EQ(manager.getCurrentName(), "");
}

TEST_F(PresetManagerTest, SaveFailuresReportTheFolderOrFileAndKeepTheCurrentName) {
  addFactoryPresets();
  ASSERT_TRUE(manager.load(0).ok());

  // A file where the folder should be.
  folder.getParentDirectory().createDirectory();
  // A plain file at the folder path makes creating the folder fail with code 3, and the loaded
  // name Studio stays current.
  ASSERT_TRUE(folder.replaceWithText("in the way"));
  auto result = manager.saveUserPreset("Mine");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, 3);
  EXPECT_EQ(result.error().message, "Cannot create preset folder: " + folder.getFullPathName());
  EXPECT_EQ(manager.getCurrentName(), "Studio");
  // Removing the blocker lets the second case get as far as writing the file.
  ASSERT_TRUE(folder.deleteFile());

  // A folder where the file should be.
  const auto target = folder.getChildFile("Mine.norvapreset");
  // A folder at the target file path makes the write fail with code 3 and the file path in the
  // message.
  ASSERT_TRUE(target.createDirectory());
  result = manager.saveUserPreset("Mine");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, 3);
  EXPECT_EQ(result.error().message, "Cannot write preset: " + target.getFullPathName());
  EXPECT_EQ(manager.getCurrentName(), "Studio");
}

TEST_F(PresetManagerTest, AFullDiskKeepsTheExistingPresetFileWhole) {
  processor.set("volume", -3.0f);
  ASSERT_TRUE(manager.saveUserPreset("Mine").ok());
  const auto file = folder.getChildFile("Mine.norvapreset");
  const auto saved = file.loadFileAsString();
  // Mine is the only preset, so index 0 makes it current before the failing save.
  ASSERT_TRUE(manager.load(0).ok());

  processor.set("volume", 6.0f);
  foundation::core::Status result;
  {
    // The limit holds only inside this block, so the checks below run without it.
    testing::ScopedFileSizeLimit full(64);
    result = manager.saveUserPreset("Mine");
  }
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, 3);
  EXPECT_EQ(result.error().message, "Cannot write preset: " + file.getFullPathName());
  // The earlier file is unchanged and alone in the folder, and loading it still gives -3.
  EXPECT_EQ(file.loadFileAsString(), saved);
  EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
  ASSERT_TRUE(manager.load(0).ok());
  EXPECT_FLOAT_EQ(processor.value("volume"), -3.0f);
}

TEST_F(PresetManagerTest, AUserFileThatNamesSomeParametersChangesOnlyThose) {
  processor.set("volume", -10.0f);
  processor.set("model", 1.0f);
  // warmth has a value, compOn has none, and "unknown" names no parameter.
  writeUserFile("Partial",
                "<PARAMETERS><PARAM id=\"warmth\" value=\"0.8\"/>"
                "<PARAM id=\"compOn\"/><PARAM id=\"unknown\" value=\"3\"/></PARAMETERS>");
  manager.rescanUserPresets();
  processor.set("compOn", 1.0f);
  ASSERT_TRUE(manager.load(0).ok());
  EXPECT_FLOAT_EQ(processor.value("warmth"), 0.8f);
  EXPECT_FLOAT_EQ(processor.value("compOn"), 0.0f); // no value: the default
  // Parameters the file does not name keep their values: volume -10 and model 1.
  EXPECT_FLOAT_EQ(processor.value("volume"), -10.0f);
  EXPECT_FLOAT_EQ(processor.value("model"), 1.0f);
  EXPECT_EQ(manager.getCurrentName(), "Partial");

  // Saving afterwards still records every parameter with its value.
  const auto xml = juce::parseXML(manager.captureState());
  ASSERT_NE(xml, nullptr);
  int withValue = 0;
  for (auto* param : xml->getChildIterator())
    if (param->hasAttribute("value") &&
        juce::String("volume warmth model compOn").contains(param->getStringAttribute("id")))
      ++withValue;
  EXPECT_EQ(withValue, 4);
  EXPECT_NE(xml->getChildByAttribute("id", "volume"), nullptr);
  EXPECT_FLOAT_EQ(
      static_cast<float>(xml->getChildByAttribute("id", "volume")->getDoubleAttribute("value")),
      -10.0f);
}

TEST_F(PresetManagerTest, UnreadablePresetsFailWithTheirNameAndChangeNothing) {
  processor.set("volume", -5.0f);
  // Each file fails differently: wrong root tag, unclosed element, empty text, very deep nesting,
  // a processing instruction with text, an entity definition, and a file deleted after the scan.
  writeUserFile("Wrong Root", "<?xml version=\"1.0\"?><STATE><PARAM id=\"volume\" value=\"1\"/>"
                              "</STATE>");
  writeUserFile("Broken", "<PARAMETERS><PARAM id=\"volume\" value=\"1\"");
  writeUserFile("Empty", "");
  writeUserFile("Deep", juce::String::repeatedString("<PARAMETERS>", 100000));
  writeUserFile("Instruction", "<PARAMETERS><?x?>text</PARAMETERS>");
  writeUserFile("Entities", "<!DOCTYPE PARAMETERS [<!ENTITY a \"&a;&a;\">]><PARAMETERS>&a;"
                            "</PARAMETERS>");
  writeUserFile("Vanished", "<PARAMETERS/>");
  manager.rescanUserPresets();
  ASSERT_TRUE(folder.getChildFile("Vanished.norvapreset").deleteFile());
  // Kept is saved last, so it is current, and each failed load must leave that name in place.
  ASSERT_TRUE(manager.saveUserPreset("Kept").ok());

  CountingListener listener;
  manager.addListener(&listener);
  for (int index = 0; index < static_cast<int>(manager.getPresets().size()); ++index) {
    const auto name = manager.getPresets()[static_cast<size_t>(index)].name;
    if (name == "Kept")
      continue;
    const auto result = manager.load(index);
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error().code, 3);
    EXPECT_EQ(result.error().message, "Cannot read preset: " + name);
    EXPECT_FLOAT_EQ(processor.value("volume"), -5.0f);
    EXPECT_EQ(manager.getCurrentName(), "Kept");
  }
  // Failed loads send no notification.
  EXPECT_EQ(listener.calls, 0);
  // A read never rewrites the file.
  EXPECT_EQ(folder.getChildFile("Broken.norvapreset").loadFileAsString(),
            "<PARAMETERS><PARAM id=\"volume\" value=\"1\"");
}

TEST_F(PresetManagerTest, ValuesThatAreNotFiniteNumbersFallBackToTheDefault) {
  processor.set("volume", -5.0f);
  processor.set("warmth", 0.9f);
  // nan and 1e300 are not usable floats, so volume and warmth fall back to 0 and 0.5. 99 is a
  // number, so it reaches the choice parameter.
  writeUserFile("Odd", "<PARAMETERS><PARAM id=\"volume\" value=\"nan\"/>"
                       "<PARAM id=\"warmth\" value=\"1e300\"/>"
                       "<PARAM id=\"model\" value=\"99\"/></PARAMETERS>");
  manager.rescanUserPresets();
  ASSERT_TRUE(manager.load(0).ok());
  EXPECT_FLOAT_EQ(processor.value("volume"), 0.0f);
  EXPECT_FLOAT_EQ(processor.value("warmth"), 0.5f);
  EXPECT_FLOAT_EQ(processor.value("model"), 2.0f); // out of range: clamped by the parameter
}

TEST_F(PresetManagerTest, PositionErrorsAndFactoryPresetsCannotBeDeleted) {
  addFactoryPresets();
  // With three presets, -1, 3 and 100 are all outside the list.
  for (int index : {-1, 3, 100}) {
    EXPECT_EQ(manager.load(index).error().code, 1);
    EXPECT_EQ(manager.load(index).error().message, "No preset at this position");
    EXPECT_EQ(manager.deleteUserPreset(index).error().code, 1);
  }
  const auto result = manager.deleteUserPreset(0);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, 5);
  EXPECT_EQ(result.error().message, "Factory presets cannot be deleted");
  EXPECT_EQ(names().size(), 3u);
}

TEST_F(PresetManagerTest, DeletingAUserPresetRemovesItsFileAndKeepsTheCurrentName) {
  addFactoryPresets();
  ASSERT_TRUE(manager.saveUserPreset("Mine").ok());
  ASSERT_EQ(manager.getCurrentIndex(), 3);
  // Deleting the current user preset keeps its name, but no listed preset matches it any more, so
  // the index becomes -1.
  ASSERT_TRUE(manager.deleteUserPreset(3).ok());
  EXPECT_FALSE(folder.getChildFile("Mine.norvapreset").exists());
  EXPECT_EQ(names().size(), 3u);
  EXPECT_EQ(manager.getCurrentName(), "Mine");
  EXPECT_EQ(manager.getCurrentIndex(), -1);
}

TEST_F(PresetManagerTest, InstanceParametersSurviveLoading) {
  addFactoryPresets();
  // Listed parameters keep their values across loads; an id that names no parameter is ignored.
  manager.setInstanceParameters({"volume", "noSuchParameter"});
  processor.set("volume", 9.0f);
  ASSERT_TRUE(manager.load(1).ok());
  // volume stays at 9 although Bright stores -6, while warmth still loads 0.2.
  EXPECT_FLOAT_EQ(processor.value("volume"), 9.0f);
  EXPECT_FLOAT_EQ(processor.value("warmth"), 0.2f);
}

TEST_F(PresetManagerTest, CaptureLeavesOutTheCurrentName) {
  addFactoryPresets();
  // Loading Hall sets presetName in the tree state, and the capture must still leave it out.
  ASSERT_TRUE(manager.load(2).ok());
  const auto text = manager.captureState();
  EXPECT_TRUE(text.startsWith("<?xml"));
  EXPECT_FALSE(text.contains("presetName"));
  EXPECT_EQ(processor.tree.state.getProperty("presetName").toString(), "Hall");
}

} // namespace
} // namespace norva::foundation::presets
