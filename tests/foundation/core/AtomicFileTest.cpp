/*
 * Checks that writeTextAtomically leaves exactly the new bytes at the target and no temporary
 * file. It also checks that the write keeps the permissions of the file it replaces, writes
 * through a symbolic link while keeping the link, and on any failure leaves the folder as it was.
 * Each test runs in its own ScratchFolder, so counting the folder's children shows any file left
 * behind. The last test checks that readTextFile refuses missing files, oversized files and
 * folders.
 */
#include "foundation/core/AtomicFile.h"
#include "foundation/core/TextFile.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace norva::foundation::core {
namespace {

// Counts files and folders alike, so a leftover temporary file or folder of either kind changes
// the count.
int childCount(const juce::File& folder) {
  return folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories);
}

TEST(AtomicFile, ReplacesContentExactlyAndLeavesNoTemporaryFile) {
  testing::ScratchFolder scratch;
  const auto target = scratch.child("data.json");
  // The CRLF comes back unchanged, so no line-ending conversion takes place.
  ASSERT_TRUE(writeTextAtomically(target, "first\r\nversion"));
  EXPECT_EQ(target.loadFileAsString(), "first\r\nversion");
  ASSERT_TRUE(writeTextAtomically(target, juce::String::fromUTF8("zweite \xc3\xa4")));
  juce::MemoryBlock block;
  target.loadFileAsData(block);
  // Nine bytes: seven ASCII bytes plus a two-byte UTF-8 sequence, with no byte-order mark in
  // front.
  EXPECT_EQ(block, juce::MemoryBlock("zweite \xc3\xa4", 9));
  ASSERT_TRUE(writeTextAtomically(target, ""));
  EXPECT_EQ(target.getSize(), 0);
  // After three replacements only data.json is left in the folder.
  EXPECT_EQ(childCount(scratch.get()), 1);
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces) {
  testing::ScratchFolder scratch;
  const auto target = scratch.child("private.json");
  ASSERT_TRUE(target.replaceWithText("old"));
  // 0600 differs from what a newly created file usually gets, so a replacement that made a fresh
  // file would show here.
  ASSERT_EQ(::chmod(target.getFullPathName().toRawUTF8(), 0600), 0);
  ASSERT_TRUE(writeTextAtomically(target, "new"));
  struct stat info {};
  ASSERT_EQ(::stat(target.getFullPathName().toRawUTF8(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(AtomicFile, ReplacesTheTargetOfASymbolicLinkAndKeepsTheLink) {
  testing::ScratchFolder scratch;
  const auto real = scratch.child("real.json");
  const auto link = scratch.child("link.json");
  ASSERT_TRUE(real.replaceWithText("old"));
  // The second argument lets an existing link file be overwritten.
  ASSERT_TRUE(real.createSymbolicLink(link, true));
  ASSERT_TRUE(writeTextAtomically(link, "new"));
  // The link itself must survive, and the new content must reach the file it points to.
  EXPECT_TRUE(link.isSymbolicLink());
  EXPECT_EQ(real.loadFileAsString(), "new");
}

TEST(AtomicFile, FailsWithoutTouchingAnythingWhenTheTargetCannotBeReplaced) {
  testing::ScratchFolder scratch;
  // Missing folder.
  EXPECT_FALSE(writeTextAtomically(scratch.child("missing").getChildFile("x.json"), "x"));
  // The target is a folder.
  const auto folder = scratch.child("folder.json");
  ASSERT_TRUE(folder.createDirectory());
  EXPECT_FALSE(writeTextAtomically(folder, "x"));
  EXPECT_TRUE(folder.isDirectory());
  // The refused write leaves the folder in place and creates no sibling next to it.
  EXPECT_EQ(childCount(scratch.get()), 1);
  EXPECT_FALSE(writeTextAtomically(juce::File(), "x"));
}

TEST(AtomicFile, AFailedWriteKeepsTheOldContentAndLeavesNoTemporaryFile) {
  testing::ScratchFolder scratch;
  const auto target = scratch.child("settings.json");
  ASSERT_TRUE(target.replaceWithText("old content"));
  {
    // With a 16-byte limit, the 400 bytes of new text cannot be written. The limit is lifted at
    // the closing brace, before the old file is read back.
    testing::ScopedFileSizeLimit full(16);
    EXPECT_FALSE(writeTextAtomically(target, juce::String::repeatedString("new ", 100)));
  }
  EXPECT_EQ(target.loadFileAsString(), "old content");
  EXPECT_EQ(childCount(scratch.get()), 1);
}

TEST(TextFile, ReadsRegularFilesAndRefusesTheRest) {
  testing::ScratchFolder scratch;
  const auto file = scratch.child("a.txt");
  EXPECT_FALSE(readTextFile(file).has_value());
  ASSERT_TRUE(file.replaceWithText("hello"));
  EXPECT_EQ(readTextFile(file).value_or("?"), "hello");
  // "hello" is five bytes, one more than the limit of 4.
  EXPECT_FALSE(readTextFile(file, 4).has_value()); // larger than allowed
  EXPECT_FALSE(readTextFile(scratch.get()).has_value());
}

} // namespace
} // namespace norva::foundation::core
