/*
 * Tests SharedSettings, which reads and writes named values in a JSON object file, and
 * LanguageSetting, which stores a language choice through it and resolves which language to use.
 * The fixture puts both on a file whose parent folder does not exist yet. The write helper puts
 * raw text there, so tests can set up valid, malformed or foreign content before calling the
 * classes. The tests expect reads to leave the file untouched, writes to keep other members, and
 * failed writes to leave the old file whole and report error code 3.
 */
#include "foundation/i18n/SharedSettings.h"
#include "foundation/i18n/LanguageSetting.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

namespace norva::foundation::i18n {
namespace {

class SharedSettingsTest : public ::testing::Test {
protected:
  testing::ScratchFolder scratch;
  // The NorvaKelm folder is not created here, so the encoding test can check that the first
  // setValue creates it.
  juce::File file = scratch.child("NorvaKelm").getChildFile("common.json");
  // Members are initialised in declaration order, so file is set before settings and language are
  // built from it.
  SharedSettings settings{file};
  // LanguageSetting works through this settings object, so a choice it makes shows up in
  // settings.load().
  LanguageSetting language{settings};

  // A fatal ASSERT inside this void helper returns only from the helper, so a failed write shows
  // up as a failure while the test body carries on.
  void write(const juce::String& text) {
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(text));
  }
  // Returns the raw bytes so the encoding checks see exactly what is on disk, with no decoding in
  // between.
  juce::MemoryBlock bytes() const {
    juce::MemoryBlock block;
    file.loadFileAsData(block);
    return block;
  }
};

TEST_F(SharedSettingsTest, DefaultFileIsCommonJsonInNorvaKelm) {
  // The expected location is userApplicationDataDirectory/NorvaKelm/common.json.
  const auto defaultFile = SharedSettings::defaultFile();
  EXPECT_EQ(defaultFile.getFileName(), "common.json");
  EXPECT_EQ(defaultFile.getParentDirectory().getFileName(), "NorvaKelm");
  EXPECT_EQ(defaultFile.getParentDirectory().getParentDirectory(),
            juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory));
}

TEST_F(SharedSettingsTest, ResolutionPrefersTheStoredChoiceThenTheSystemThenEnglish) {
  // No file: the system language decides.
  EXPECT_FALSE(language.getChosen().has_value());
  EXPECT_EQ(language.resolve("de"), Language::german);
  EXPECT_EQ(language.resolve("fr"), Language::english);
  EXPECT_EQ(language.resolve(""), Language::english);
  // A missing file loads as a void var, not as an empty object.
  EXPECT_TRUE(settings.load().isVoid());

  // No reload call follows the write, so getChosen and resolve are expected to see the current
  // file content. "DE-at" resolving to German shows that case and the region part are not matched.
  write("{\"language\": \"DE-at\"}");
  EXPECT_EQ(language.getChosen(), Language::german);
  EXPECT_EQ(language.resolve("en"), Language::german);

  // An unknown stored code falls through to the system language.
  write("{\"language\": \"fr\"}");
  // The stored "fr" maps to no language, so the system code decides: "de" gives German and "it"
  // falls back to English.
  EXPECT_EQ(language.resolve("de"), Language::german);
  EXPECT_EQ(language.resolve("it"), Language::english);

  // fromSystem also accepts locale-style codes such as "de_DE".
  EXPECT_EQ(LanguageSetting::fromSystem("de_DE"), Language::german);
  EXPECT_EQ(LanguageSetting::fromSystem("xx"), Language::english);
}

TEST_F(SharedSettingsTest, ChoosingWritesTheCodeAndKeepsOtherProgramsMembers) {
  // theme and window stand for members written by other programs; choose may rewrite only
  // "language".
  write("{\"theme\": \"dark\", \"window\": {\"x\": 10}, \"language\": \"en\"}");
  ASSERT_TRUE(language.choose(Language::german).ok());

  const auto stored = settings.load();
  ASSERT_TRUE(stored.isObject());
  EXPECT_EQ(stored["language"].toString(), "de");
  EXPECT_EQ(stored["theme"].toString(), "dark");
  EXPECT_EQ(static_cast<int>(stored["window"]["x"]), 10);
  // A key that is not present reads as an empty string.
  EXPECT_EQ(settings.getValue("language"), "de");
  EXPECT_EQ(settings.getValue("missing"), "");
  EXPECT_EQ(language.resolve("en"), Language::german);
}

TEST_F(SharedSettingsTest, WritesUtf8WithoutByteOrderMarkWithCrLfAndCreatesTheFolder) {
  ASSERT_FALSE(file.getParentDirectory().exists());
  // setValue on a fresh scratch folder must create NorvaKelm before writing a non-ASCII value.
  ASSERT_TRUE(settings.setValue("name", juce::String::fromUTF8("K\xc3\xb6ln")).ok());
  const auto block = bytes();
  const auto text = block.toString();
  // More than three bytes, so block[0] exists and a three-byte byte-order mark could not be the
  // whole file.
  ASSERT_GT(block.getSize(), 3u);
  EXPECT_NE(static_cast<unsigned char>(block[0]), 0xef);
  EXPECT_TRUE(text.contains("\r\n"));
  // Once every CR LF is removed, no bare LF may remain, so every line end is CR LF.
  EXPECT_FALSE(text.replace("\r\n", "").contains("\n"));
  EXPECT_EQ(settings.getValue("name"), juce::String::fromUTF8("K\xc3\xb6ln"));
  // Only the settings file is left in the folder: no temporary file survives.
  EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories |
                                                            juce::File::ignoreHiddenFiles),
            1);
  // This second count also includes hidden files, so a hidden temporary file would also fail the
  // test.
  EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories),
            1);
}

TEST_F(SharedSettingsTest, ContentThatIsNotAnObjectReadsAsNoChoiceAndIsReplacedOnWrite) {
  // Cases: a JSON array, non-JSON text, a truncated object, a bare string, empty text, and an
  // object whose language is a number.
  for (const char* content : {"[\"language\", \"de\"]", "not json at all",
                              "{\"language\": ", "\"de\"", "", "{\"language\": 3}"}) {
    SCOPED_TRACE(content);
    write(content);
    EXPECT_FALSE(language.getChosen().has_value());
    // Reading never changes the file.
    EXPECT_EQ(file.loadFileAsString(), content);
    ASSERT_TRUE(language.choose(Language::german).ok());
    const auto stored = settings.load();
    ASSERT_TRUE(stored.isObject());
    EXPECT_EQ(stored.getDynamicObject()->getProperties().size(), 1);
    EXPECT_EQ(stored["language"].toString(), "de");
  }
}

TEST_F(SharedSettingsTest, DeeplyNestedContentReadsAsNoChoiceWithoutExhaustingTheStack) {
  // 200000 nested brackets. The test expects load to give void rather than recursing deep enough
  // to overflow the stack.
  write(juce::String::repeatedString("[", 200000) + juce::String::repeatedString("]", 200000));
  EXPECT_TRUE(settings.load().isVoid());
  EXPECT_FALSE(language.getChosen().has_value());
  // Ordinary nesting is still read.
  write("{\"a\": [[[{\"b\": [1]}]]], \"language\": \"de\"}");
  EXPECT_EQ(language.getChosen(), Language::german);
}

TEST_F(SharedSettingsTest, AFullDiskKeepsTheOldSettingsWhole) {
  const juce::String old = "{\"theme\": \"dark\", \"language\": \"en\"}";
  write(old);
  foundation::core::Status result;
  {
    // The limit holds only inside this block, so the checks below read the file without it.
    testing::ScopedFileSizeLimit full(8);
    result = language.choose(Language::german);
  }
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, 3);
  EXPECT_EQ(result.error().message, "Could not save settings: " + file.getFullPathName());
  // The old text is intact and the folder holds one entry, so no partly written or temporary file
  // is left behind.
  EXPECT_EQ(file.loadFileAsString(), old);
  EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories),
            1);
}

TEST_F(SharedSettingsTest, AFileThatCannotBeWrittenGivesErrorThreeAndStaysAsItWas) {
  // The settings path is a folder: it can be neither read nor replaced.
  ASSERT_TRUE(file.createDirectory());
  const auto result = language.choose(Language::german);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, 3);
  EXPECT_EQ(result.error().message, "Could not save settings: " + file.getFullPathName());
  // The failed choose left the directory in place.
  EXPECT_TRUE(file.isDirectory());

  // The folder of the settings cannot be created because a file is in the way.
  testing::ScratchFolder other;
  // A plain file named NorvaKelm blocks creating the settings folder.
  other.child("NorvaKelm").replaceWithText("in the way");
  const SharedSettings blocked{other.child("NorvaKelm").getChildFile("common.json")};
  const auto blockedResult = blocked.setValue("language", "de");
  ASSERT_FALSE(blockedResult.ok());
  EXPECT_EQ(blockedResult.error().code, 3);
  // The blocking file's content is unchanged after the failed write.
  EXPECT_EQ(other.child("NorvaKelm").loadFileAsString(), "in the way");
}

} // namespace
} // namespace norva::foundation::i18n
