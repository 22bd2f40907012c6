/*
 * Tests the MIDI library: reading a settings JSON file into folder and file lists, building a song
 * list from single files and scanned folders, and saving each change back to the settings file.
 * Every test gets a fresh scratch folder whose settings path lies in a config folder that does not
 * exist yet, so a test can check whether reading or a rejected change created anything. The
 * helpers create empty song files and turn string lists into std::string vectors that gtest can
 * print. The cases cover malformed and hostile settings, duplicates, song order, the per-folder
 * limit, link cycles, rejected additions, vanished entries and failed saves.
 */
#include "piano/midi/MidiLibrary.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace norva;
using piano::MidiLibrary;

using Names = std::vector<std::string>;

// A string list in a form the test framework prints.
Names list(const juce::StringArray& strings) {
  // Copies each string to std::string so a failed EXPECT_EQ prints the whole list rather than an
  // object it cannot show.
  Names texts;
  for (const auto& s : strings)
    texts.push_back(s.toStdString());
  return texts;
}

// A scratch folder with a settings file location, removed after each test.
class MidiLibraryTest : public ::testing::Test {
protected:
  // A new scratch folder per test keeps one test's files and saved settings from leaking into the
  // next.
  void SetUp() override {
    scratch = std::make_unique<norva::testing::ScratchFolder>();
    root = scratch->get();
    settings = root.getChildFile("config").getChildFile("midi-library.json");
  }
  void TearDown() override { scratch.reset(); }

  // Creates an empty file (and its folders) below the scratch folder.
  juce::File touch(const juce::String& relativePath) const {
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
    // that returns a value; a failure is recorded and the test goes on.
    const auto file = root.getChildFile(relativePath);
    EXPECT_TRUE(file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE(file.create().wasOk());
    return file;
  }

  // The song list as file names.
  static Names names(const MidiLibrary& library) {
    // Keeps only the file names, so the expected lists do not depend on where the scratch folder
    // is.
    Names list;
    for (const auto& song : library.getSongs())
      list.push_back(song.getFileName().toStdString());
    return list;
  }

  std::unique_ptr<norva::testing::ScratchFolder> scratch;
  juce::File root;
  juce::File settings;
};

TEST_F(MidiLibraryTest, DefaultSettingsFileIsInTheUserApplicationDataFolder) {
  // The expected path is built from JUCE's user application data folder rather than taken from the
  // library.
  const auto expected = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                            .getChildFile("NorvaKelm/Norva Corvel/midi-library.json");
  EXPECT_EQ(MidiLibrary::defaultSettingsFile(), expected);
}

TEST_F(MidiLibraryTest, AcceptedExtensions) {
  // Matching ignores case (b.MIDI, c.Kar), only the last extension counts (e.mid.bak), a bare name
  // without a dot is rejected, and .smf is not accepted.
  const std::pair<const char*, bool> cases[] = {
      {"a.mid", true},      {"b.MIDI", true}, {"c.Kar", true}, {"d.txt", false},
      {"e.mid.bak", false}, {"mid", false},   {"f.smf", false}};
  for (const auto& [name, accepted] : cases)
    EXPECT_EQ(MidiLibrary::isMidiFile(root.getChildFile(name)), accepted) << name;
}

TEST_F(MidiLibraryTest, BadSettingsGiveEmptyListsAndAreNeverOverwrittenByReading) {
  // Text that is not JSON, the right keys with the wrong types, an array instead of an object, and
  // an empty file: each gives empty lists.
  const char* documents[] = {"this is not JSON", R"({"folders": "abc", "files": 12})",
                             R"(["folders"])", ""};
  ASSERT_TRUE(settings.getParentDirectory().createDirectory().wasOk());
  for (const char* document : documents) {
    ASSERT_TRUE(settings.replaceWithText(document));
    const MidiLibrary library(settings);
    EXPECT_TRUE(library.getFolders().isEmpty()) << document;
    EXPECT_TRUE(library.getFiles().isEmpty()) << document;
    EXPECT_TRUE(library.getSongs().isEmpty()) << document;
    // Byte-for-byte comparison shows that constructing a library never rewrites a settings file it
    // could not use.
    EXPECT_EQ(settings.loadFileAsString(), juce::String(document));
  }

  // The settings path lies in a folder that does not exist; reading must not create that folder.
  const MidiLibrary missing(root.getChildFile("nowhere/midi-library.json"));
  EXPECT_TRUE(missing.getFolders().isEmpty());
  EXPECT_FALSE(root.getChildFile("nowhere").exists());
}

TEST_F(MidiLibraryTest, HostileSettingsAreReadWithinTheLimitsOfUserFiles) {
  ASSERT_TRUE(settings.getParentDirectory().createDirectory().wasOk());
  struct Case {
    const char* name;
    juce::String document;
  };
  // The third document holds a string of 17 MiB, well beyond what the library reads from a user
  // file.
  const Case cases[] = {
      // Deep enough to exhaust the stack of a recursive parser.
      {"100000 nested arrays", juce::String::repeatedString("[", 100000)},
      {"deep nesting inside the folders",
       "{\"folders\": " + juce::String::repeatedString("[", 5000) + "}"},
      {"larger than a user file may be",
       "{\"folders\": [\"" + juce::String::repeatedString("a", 17 * 1024 * 1024) + "\"]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(settings.replaceWithText(c.document));
    const MidiLibrary library(settings);
    EXPECT_TRUE(library.getFolders().isEmpty());
    EXPECT_TRUE(library.getFiles().isEmpty());
    // Comparing the file size with the document's UTF-8 length shows reading left the hostile file
    // as it was.
    EXPECT_EQ(settings.getSize(), static_cast<juce::int64>(c.document.getNumBytesAsUTF8()));
  }

  // An integer beyond 64 bits is read as the nearest number, not through an overflow.
  ASSERT_TRUE(settings.replaceWithText(R"({"files": [123456789012345678901234567890]})"));
  const MidiLibrary wide(settings);
  ASSERT_EQ(wide.getFiles().size(), 1);
  // The 30-digit integer becomes the nearest double, 1.2345678901234568e29.
  EXPECT_DOUBLE_EQ(wide.getFiles()[0].getDoubleValue(), 1.2345678901234568e29);
}

TEST_F(MidiLibraryTest, ReadingDropsDuplicatesAndEntriesThatNameNoFile) {
  ASSERT_TRUE(settings.getParentDirectory().createDirectory().wasOk());
  // Duplicates are found by exact text, so "/A" stays beside "/a"; null, object and array entries
  // are dropped, while the number 7 is kept as the text "7".
  ASSERT_TRUE(settings.replaceWithText(
      R"({"folders": ["/a", "/a", "/A", null, {"x": 1}, [1]], "files": ["/b.mid", 7, "/b.mid"]})"));
  const MidiLibrary library(settings);
  EXPECT_EQ(list(library.getFolders()), Names({"/a", "/A"}));
  EXPECT_EQ(list(library.getFiles()), Names({"/b.mid", "7"}));
}

TEST_F(MidiLibraryTest, AddingAFolderTwiceKeepsOneEntryInTheExactFileFormat) {
  const auto folder = root.getChildFile("music");
  touch("music/Prelude.mid");
  MidiLibrary library(settings);
  // The second add of the same folder still succeeds but adds no second entry.
  ASSERT_TRUE(library.addFolder(folder).ok());
  ASSERT_TRUE(library.addFolder(folder).ok());
  EXPECT_EQ(library.getFolders().size(), 1);
  EXPECT_EQ(names(library), Names({"Prelude.mid"}));

  const auto path = folder.getFullPathName();
  // The saved form uses CRLF line ends and a two-space indent, and writes "files" as an empty
  // array even when no file was added.
  EXPECT_EQ(settings.loadFileAsString(),
            "{\r\n  \"folders\": [\r\n    \"" + path + "\"\r\n  ],\r\n  \"files\": []\r\n}");
  // Written by rename: no temporary file is left beside it.
  EXPECT_EQ(settings.getParentDirectory().getNumberOfChildFiles(
                juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*") +
                settings.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, ".*"),
            1);

  // A second library read from the saved file must show the same folders and songs.
  const MidiLibrary reread(settings);
  EXPECT_EQ(list(reread.getFolders()), list(library.getFolders()));
  EXPECT_EQ(names(reread), names(library));
}

TEST_F(MidiLibraryTest, SongListHoldsSingleFilesFirstThenEachFolderOnce) {
  // Zebra lies in folder a and is also added as a single file; notes.txt must be ignored, and
  // Bolero sits one folder deeper, so the folder scan has to descend into subfolders.
  const auto inBoth = touch("a/Zebra.mid");
  touch("a/Aria.midi");
  touch("a/notes.txt");
  touch("a/deeper/Bolero.kar");
  touch("b/Canon.mid");
  const auto single = touch("elsewhere/Yodel.MID");

  MidiLibrary library(settings);
  // Folder b is added before a; the expected list keeps that order rather than sorting the folders
  // by name.
  ASSERT_TRUE(library.addFolder(root.getChildFile("b")).ok());
  ASSERT_TRUE(library.addFolder(root.getChildFile("a")).ok());
  ASSERT_TRUE(library.addFile(single).ok());
  ASSERT_TRUE(library.addFile(inBoth).ok());

  // Singles sorted among themselves, then folder b, then folder a without Zebra.
  EXPECT_EQ(names(library),
            Names({"Yodel.MID", "Zebra.mid", "Canon.mid", "Aria.midi", "Bolero.kar"}));
  // A file counts as single while it is registered as one, even though folder a also holds it.
  EXPECT_TRUE(library.isSingleFile(inBoth));
  EXPECT_FALSE(library.isSingleFile(root.getChildFile("a/Aria.midi")));

  // Once Zebra is no longer a single file it comes back through folder a, sorted among that
  // folder's songs after Bolero.kar.
  ASSERT_TRUE(library.removeFile(inBoth).ok());
  EXPECT_EQ(names(library),
            Names({"Yodel.MID", "Canon.mid", "Aria.midi", "Bolero.kar", "Zebra.mid"}));
  ASSERT_TRUE(library.removeFolder(root.getChildFile("a")).ok());
  EXPECT_EQ(names(library), Names({"Yodel.MID", "Canon.mid"}));
  // A fresh library read from disk shows the removal of folder a was saved, leaving only b.
  EXPECT_EQ(MidiLibrary(settings).getFolders().size(), 1);
}

TEST_F(MidiLibraryTest, NamesSortNaturallyIgnoringCase) {
  // One file sits in the subfolder a and two names differ only in their extension.
  for (const char* name : {"Song 10.mid", "song 2.MID", "Song 1.kar", "Song 1.mid", "a/SONG 1.mid"})
    touch(juce::String("songs/") + name);
  MidiLibrary library(settings);
  ASSERT_TRUE(library.addFolder(root.getChildFile("songs")).ok());
  // Names equal but for case keep a fixed order (by path) whatever the file system lists.
  EXPECT_EQ(names(library),
            Names({"Song 1.kar", "Song 1.mid", "SONG 1.mid", "song 2.MID", "Song 10.mid"}));
}

TEST_F(MidiLibraryTest, AFolderContributesAtMostFiveThousandFiles) {
  // 6000 files exceed the limit by 1000.
  for (int i = 0; i < 6000; ++i)
    touch("big/piece " + juce::String(i) + ".mid");
  MidiLibrary library(settings);
  ASSERT_TRUE(library.addFolder(root.getChildFile("big")).ok());
  ASSERT_EQ(library.getSongs().size(), MidiLibrary::kMaximumFilesPerFolder);
  // The walk takes the files in name order, so the first 5000 by number.
  EXPECT_EQ(library.getSongs().getFirst().getFileName(), "piece 0.mid");
  EXPECT_EQ(library.getSongs().getLast().getFileName(), "piece 4999.mid");
}

// A link from inner/back to loop itself makes a cycle; each song must still be listed once and the
// walk must end.
TEST_F(MidiLibraryTest, SymbolicLinkCyclesAreWalkedOnce) {
  touch("loop/Nocturne.mid");
  touch("loop/inner/Etude.mid");
  const auto loop = root.getChildFile("loop");
  // POSIX symlink returns 0 on success.
  ASSERT_EQ(::symlink(loop.getFullPathName().toRawUTF8(),
                      loop.getChildFile("inner/back").getFullPathName().toRawUTF8()),
            0);
  MidiLibrary library(settings);
  ASSERT_TRUE(library.addFolder(loop).ok());
  EXPECT_EQ(names(library), Names({"Etude.mid", "Nocturne.mid"}));
}

TEST_F(MidiLibraryTest, RejectedAdditionsChangeNothing) {
  MidiLibrary library(settings);
  const auto text = touch("readme.txt");
  // Each addition runs while the array is initialised, all before any check; a file given as a
  // folder or a folder given as a file is rejected like a missing one.
  const struct {
    foundation::core::Status status;
    int code;
    const char* message;
  } cases[] = {
      {library.addFile(text), foundation::core::errorCode::kInvalid, "This is not a MIDI file"},
      {library.addFile(root.getChildFile("gone.mid")), foundation::core::errorCode::kInvalid,
       "This is not a MIDI file"},
      {library.addFile(root), foundation::core::errorCode::kInvalid, "This is not a MIDI file"},
      {library.addFolder(root.getChildFile("gone")), foundation::core::errorCode::kNothing,
       "This folder does not exist"},
      {library.addFolder(text), foundation::core::errorCode::kNothing,
       "This folder does not exist"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.status.ok());
    EXPECT_EQ(c.status.error().code, c.code);
    EXPECT_EQ(c.status.error().message, juce::String(c.message));
  }
  EXPECT_TRUE(library.getFiles().isEmpty());
  EXPECT_TRUE(library.getFolders().isEmpty());
  // No rejected addition wrote the settings file.
  EXPECT_FALSE(settings.exists());
}

// Both the folder and the single file are deleted from disk after they were added.
TEST_F(MidiLibraryTest, VanishedEntriesStayRegisteredButListNothing) {
  const auto folder = root.getChildFile("temporary");
  const auto file = touch("temporary/Gigue.mid");
  const auto single = touch("Air.mid");
  MidiLibrary library(settings);
  ASSERT_TRUE(library.addFolder(folder).ok());
  ASSERT_TRUE(library.addFile(single).ok());
  ASSERT_TRUE(folder.deleteRecursively());
  ASSERT_TRUE(single.deleteFile());
  // After rescan the song list is empty, but both entries stay in memory and in the saved file.
  library.rescan();
  EXPECT_TRUE(library.getSongs().isEmpty());
  EXPECT_EQ(library.getFolders().size(), 1);
  EXPECT_EQ(library.getFiles().size(), 1);
  EXPECT_EQ(MidiLibrary(settings).getFolders().size(), 1);
  (void)file;
}

TEST_F(MidiLibraryTest, SaveFailureKeepsTheChangeInMemory) {
  // The settings file's folder cannot be created: a plain file stands in its place.
  const auto blocker = touch("blocked");
  MidiLibrary library(blocker.getChildFile("midi-library.json"));
  const auto song = touch("Sonata.mid");
  // The error comes from saving, after the file was already added in memory.
  const auto status = library.addFile(song);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code, foundation::core::errorCode::kFileSystem);
  EXPECT_EQ(status.error().message, juce::String("Cannot save the MIDI library"));
  EXPECT_TRUE(library.isSingleFile(song));
  EXPECT_EQ(names(library), Names({"Sonata.mid"}));
  // An explicit save fails the same way, since the blocker is still there.
  EXPECT_FALSE(library.save().ok());
}

TEST_F(MidiLibraryTest, FailedSaveLeavesTheOldFileWhole) {
  MidiLibrary library(settings);
  ASSERT_TRUE(library.addFile(touch("One.mid")).ok());
  const auto before = settings.loadFileAsString();
  const auto two = touch("Two.mid");

  // A file size limit makes every write beyond 16 bytes fail, as a full disk would.
  rlimit saved{};
  // The current limit is kept so it can be restored right after the one failing write.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; ignoring it makes
  // the write return an error instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto status = library.addFile(two);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().code, foundation::core::errorCode::kFileSystem);
  // The earlier settings file is unchanged, and the folder holds only that one file, so nothing
  // partly written is left beside it.
  EXPECT_EQ(settings.loadFileAsString(), before);
  EXPECT_EQ(settings.getParentDirectory().getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
  // As with the blocked folder, a failed save still keeps the added file in memory.
  EXPECT_TRUE(library.isSingleFile(two));
}

} // namespace
