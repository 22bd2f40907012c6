// Replays the kept fuzz inputs (tests/foundation/corpus) through the same checks as the fuzz
// harnesses in tests/fuzz: no crash, no broken file, the documented error texts.
#include "foundation/i18n/LanguageSetting.h"
#include "foundation/i18n/SharedSettings.h"
#include "foundation/presets/PresetManager.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace norva::foundation {
namespace {

// The folder is found from the repository root once, when the test binary starts, and each test
// reads one subfolder of it.
const juce::File corpus = testing::repositoryRoot().getChildFile("tests/foundation/corpus");

juce::Array<juce::File> inputs(const char* folder) {
  auto files = corpus.getChildFile(folder).findChildFiles(juce::File::findFiles, false);
  // Sorting fixes the replay order, so a failure repeats the same way whatever order the file
  // system lists the files in.
  files.sort();
  return files;
}

// Writes the bytes as the whole file (an empty input leaves an empty file, not none).
bool writeBytes(const juce::File& file, const juce::MemoryBlock& bytes) {
  juce::FileOutputStream out(file);
  // An existing file opens for appending, so the stream is moved back to the start and truncated;
  // without this a shorter input would leave the old tail behind it.
  if (!out.openedOk() || !out.setPosition(0) || out.truncate().failed() ||
      !out.write(bytes.getData(), bytes.getSize()))
    return false;
  out.flush();
  return out.getStatus().wasOk();
}

juce::MemoryBlock bytesOf(const juce::File& file) {
  juce::MemoryBlock block;
  file.loadFileAsData(block);
  return block;
}

TEST(CorpusReplay, PresetFilesLoadCleanlyOrFailWithTheReadError) {
  const auto files = inputs("preset_xml");
  ASSERT_GE(files.size(), 10);

  testing::ScratchFolder scratch;
  const auto file = scratch.child("fuzz.norvapreset");
  // The file has to exist before the manager is built, so that getPresets sees exactly one preset,
  // at index 0, which every input then overwrites in turn.
  ASSERT_TRUE(file.replaceWithText(""));
  testing::TreeProcessor processor(testing::presetFuzzLayout());
  presets::PresetManager manager(processor.tree, scratch.get());
  ASSERT_EQ(manager.getPresets().size(), 1u);

  int loaded = 0;
  for (const auto& input : files) {
    SCOPED_TRACE(input.getFileName());
    // Setting every parameter to 0.3 and the name to "before" gives a known state, so a failed
    // load can be shown to change nothing.
    for (auto* parameter : processor.getParameters())
      parameter->setValueNotifyingHost(0.3f);
    processor.tree.state.setProperty("presetName", "before", nullptr);
    const auto content = bytesOf(input);
    ASSERT_TRUE(writeBytes(file, content));

    std::vector<float> before;
    for (auto* parameter : processor.getParameters())
      before.push_back(parameter->getValue());

    const auto result = manager.load(0);
    // On failure only the read error with code 3 and the file's base name is allowed, and both the
    // name and every parameter value must stay as they were.
    if (!result.ok()) {
      EXPECT_EQ(result.error().code, 3);
      EXPECT_EQ(result.error().message, "Cannot read preset: fuzz");
      EXPECT_EQ(manager.getCurrentName(), "before");
      for (int i = 0; i < processor.getParameters().size(); ++i)
        EXPECT_EQ(processor.getParameters()[i]->getValue(), before[static_cast<size_t>(i)]);
    } else {
      // On success every parameter must hold a finite value inside its own range, and the captured
      // state must still have its five child elements.
      ++loaded;
      EXPECT_EQ(manager.getCurrentName(), "fuzz");
      for (auto* parameter : processor.getParameters()) {
        auto* ranged = static_cast<juce::RangedAudioParameter*>(parameter);
        const float value = processor.value(ranged->paramID.toRawUTF8());
        EXPECT_TRUE(std::isfinite(value)) << ranged->paramID;
        EXPECT_GE(value, ranged->getNormalisableRange().start) << ranged->paramID;
        EXPECT_LE(value, ranged->getNormalisableRange().end) << ranged->paramID;
      }
      const auto captured = juce::parseXML(manager.captureState());
      ASSERT_NE(captured, nullptr);
      EXPECT_EQ(captured->getNumChildElements(), 5);
    }
    // The file is checked on both paths, so neither a failed load nor a successful one may write
    // to it.
    EXPECT_EQ(bytesOf(file), content) << "a load must not rewrite the file";
  }
  // At least one input must load, so that the success path is covered.
  EXPECT_GT(loaded, 0);
}

TEST(CorpusReplay, SettingsFilesAreReadWithoutChangeAndReplacedKeepingTheirMembers) {
  const auto files = inputs("settings_json");
  ASSERT_GE(files.size(), 10);

  testing::ScratchFolder scratch;
  const auto file = scratch.child("NorvaKelm").getChildFile("common.json");
  ASSERT_TRUE(file.getParentDirectory().createDirectory());
  // The settings and the language setting are built once on one path; each input replaces the file
  // under them, so every read has to go to the disk.
  const i18n::SharedSettings settings(file);
  const i18n::LanguageSetting language(settings);

  for (const auto& input : files) {
    SCOPED_TRACE(input.getFileName());
    const auto content = bytesOf(input);
    ASSERT_TRUE(writeBytes(file, content));

    // A load, a single value read and resolve are all reads, and none of them may alter the file,
    // however broken it is.
    const auto before = settings.load();
    (void)settings.getValue("language");
    (void)language.resolve("fr");
    EXPECT_EQ(bytesOf(file), content) << "a read must not rewrite the file";

    // Choosing a language rewrites the file, which must then be an object holding "de" and keeping
    // every member the old file had; an input that did not parse as an object has nothing to keep.
    ASSERT_TRUE(language.choose(i18n::Language::german).ok());
    const auto after = settings.load();
    ASSERT_NE(after.getDynamicObject(), nullptr);
    EXPECT_EQ(after["language"].toString(), "de");
    if (auto* old = before.getDynamicObject()) {
      for (const auto& member : old->getProperties()) {
        EXPECT_TRUE(after.hasProperty(member.name)) << member.name.toString();
      }
    }
  }
}

} // namespace
} // namespace norva::foundation
