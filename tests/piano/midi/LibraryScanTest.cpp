// Scanning the MIDI library where the file system is hostile: link loops, deep nesting, huge
// folders, unreadable folders, a folder of "/". The walk stays within its bounds, can be
// cancelled, runs on its own thread in the background mode, and reports what it skipped.
#include "piano/midi/LibraryScanner.h"
#include "piano/midi/MidiLibrary.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::piano {
namespace {

class LibraryScanTest : public ::testing::Test {
protected:
  // Creates empty files (and their folders) below the scratch folder, quickly.
  void touch(const juce::String& relativePath) const {
    const auto file = root.getChildFile(relativePath);
    file.getParentDirectory().createDirectory();
    const int descriptor = ::open(file.getFullPathName().toRawUTF8(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(descriptor, 0) << relativePath;
    ::close(descriptor);
  }
  // A scan of one folder with `limits`.
  juce::Array<juce::File> scan(const juce::String& folder, const LibraryScanLimits& limits,
                               LibraryScanReport& report) const {
    const std::atomic<bool> never{false};
    return scanLibrary({root.getChildFile(folder).getFullPathName()}, {}, limits, never, report);
  }

  norva::testing::ScratchFolder scratch;
  juce::File root = scratch.get();
};

TEST_F(LibraryScanTest, EachBoundStopsTheWalkAndIsReported) {
  // 12 levels with a song on each (the default bound walks all), 30 songs in a wide folder.
  juce::String deep = "tree";
  for (int level = 0; level < 12; ++level) {
    touch(deep + "/song " + juce::String(level) + ".mid");
    deep += "/d";
  }
  for (int i = 0; i < 30; ++i)
    touch("tree/wide/piece " + juce::String(i) + ".mid");

  struct Case {
    const char* what;
    LibraryScanLimits limits;
    int songs;                                 // -1: fewer than all 42
    bool LibraryScanReport::*flag;             // the flag set, or null
    int LibraryScanReport::*counter = nullptr; // the count set, or null
  };
  const Case cases[] = {
      {"no bound reached", {}, 42, nullptr},
      {"depth", {.maximumDepth = 5}, 6 + 30, nullptr, &LibraryScanReport::tooDeepFolders},
      {"files", {.maximumFiles = 10}, 10, &LibraryScanReport::fileLimitReached},
      {"entries", {.maximumEntries = 5}, -1, &LibraryScanReport::entryLimitReached},
      {"time", {.maximumSeconds = 0.0}, 0, &LibraryScanReport::timeLimitReached},
  };
  for (const auto& [what, limits, songs, flag, counter] : cases) {
    SCOPED_TRACE(what);
    LibraryScanReport report;
    const auto found = scan("tree", limits, report);
    if (songs >= 0)
      EXPECT_EQ(found.size(), songs);
    else
      EXPECT_LT(found.size(), 42);
    EXPECT_EQ(report.skippedAnything(), flag != nullptr || counter != nullptr);
    if (flag != nullptr) {
      EXPECT_TRUE(report.*flag);
    }
    if (counter != nullptr) {
      EXPECT_GT(report.*counter, 0);
    }
    EXPECT_EQ(report.describe().isEmpty(), !report.skippedAnything()) << report.describe();
  }
}

TEST_F(LibraryScanTest, LinkLoopsAndUnreadableFoldersAreSkippedAndNamed) {
  touch("loop/Nocturne.mid");
  touch("loop/inner/Etude.mid");
  touch("loop/closed/Hidden.mid");
  const auto loop = root.getChildFile("loop");
  ASSERT_EQ(::symlink(loop.getFullPathName().toRawUTF8(),
                      loop.getChildFile("inner/back").getFullPathName().toRawUTF8()),
            0);
  const bool canLockOut = ::geteuid() != 0; // permissions do not hold for root
  if (canLockOut) {
    ASSERT_EQ(::chmod(loop.getChildFile("closed").getFullPathName().toRawUTF8(), 0), 0);
  }

  LibraryScanReport report;
  const auto found = scan("loop", {}, report);
  if (canLockOut)
    ::chmod(loop.getChildFile("closed").getFullPathName().toRawUTF8(), 0755);
  EXPECT_EQ(report.linkLoops, 1);
  EXPECT_TRUE(report.describe().contains("1 folders reached twice")) << report.describe();
  if (canLockOut) {
    EXPECT_EQ(found.size(), 2);
    EXPECT_EQ(report.unreadableFolders, 1);
    EXPECT_TRUE(report.describe().contains("1 unreadable folders")) << report.describe();
  }
}

// A hundred thousand files: the background scan leaves the list alone until it is taken,
// can be cancelled, and a whole scan lists the first 5000 and says the rest was skipped.
TEST_F(LibraryScanTest, AHundredThousandFilesScanInTheBackgroundAndCanBeCancelled) {
  for (int folder = 0; folder < 100; ++folder)
    for (int i = 0; i < 1000; ++i)
      touch("huge/" + juce::String(folder) + "/" + juce::String(i) + ".mid");
  const auto settings = root.getChildFile("library.json");
  MidiLibrary library(settings, true);
  ASSERT_TRUE(library.finishScan(5000));
  EXPECT_TRUE(library.getSongs().isEmpty());

  ASSERT_TRUE(library.addFolder(root.getChildFile("huge")).ok());
  EXPECT_TRUE(library.getSongs().isEmpty()) << "the list changes only when the scan is taken";
  library.cancelScan();
  ASSERT_TRUE(library.finishScan(10000));
  EXPECT_TRUE(library.getScanReport().cancelled);
  EXPECT_LT(library.getSongs().size(), MidiLibrary::kMaximumFilesPerFolder);

  library.rescan();
  ASSERT_TRUE(library.finishScan(60000));
  EXPECT_EQ(library.getSongs().size(), MidiLibrary::kMaximumFilesPerFolder);
  EXPECT_TRUE(library.getScanReport().fileLimitReached);
  EXPECT_FALSE(library.getScanReport().cancelled);
}

// The whole file system as a library folder: the scan ends within its time bound, whatever
// it meets on the way (the process's own /proc entries loop back to "/").
TEST_F(LibraryScanTest, AFolderOfTheWholeFileSystemEndsWithinItsBounds) {
  LibraryScanner scanner;
  LibraryScanLimits limits;
  limits.maximumSeconds = 0.5;
  scanner.start({"/"}, {}, limits);
  ASSERT_TRUE(scanner.waitFor(20000));
  const auto result = scanner.take();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(scanner.isBusy());
  EXPECT_LE(result->songs.size(), limits.maximumFiles);
}

} // namespace
} // namespace norva::piano
