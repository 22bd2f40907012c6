/*
 * Tests resolveOutputTarget. It classifies an output path as standard output, a file or a stream
 * and gives the path that will be written, following symbolic links; other paths it refuses with a
 * one-line message. Every kind of node is built in a scratch folder first, then all are checked
 * from one table.
 */
#include "tools/common/OutputTarget.h"
#include "tests/foundation/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace norva::tools {
namespace {

// A bound Unix socket at `path` (closed with the object; the node stays).
struct SocketNode {
  // The address is zeroed and at most sizeof(sun_path) - 1 bytes are copied, so the path stays
  // terminated even when cut. bind creates the node on disk, and close leaves it there.
  explicit SocketNode(const std::string& path) : fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~SocketNode() { ::close(fd); }
  int fd;
  bool bound = false;
};

TEST(OutputTarget, EachKindOfPathIsWrittenInItsOwnWayOrRefused) {
  testing::ScratchFolder scratch;
  const auto at = [&](const char* name) {
    return scratch.child(name).getFullPathName().toStdString();
  };
  ASSERT_TRUE(scratch.child("existing.wav").replaceWithText("old"));
  ASSERT_TRUE(scratch.child("folder.wav").createDirectory());
  ASSERT_EQ(::mkfifo(at("pipe.wav").c_str(), 0600), 0);
  ASSERT_TRUE(scratch.child("existing.wav").createSymbolicLink(scratch.child("link.wav"), true));
  // These links use relative names, resolved against their own folder, so chain.wav leads through
  // link.wav to existing.wav.
  ASSERT_EQ(::symlink("link.wav", at("chain.wav").c_str()), 0);
  ASSERT_EQ(::symlink("pipe.wav", at("pipe-link.wav").c_str()), 0);
  // later.wav does not exist, so the expected target is a new file there, with the link left in
  // place.
  ASSERT_EQ(::symlink("later.wav", at("dangling.wav").c_str()), 0);
  // Two links that name each other must be reported as a loop.
  ASSERT_EQ(::symlink("loop-b.wav", at("loop-a.wav").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a.wav", at("loop-b.wav").c_str()), 0);
  const SocketNode socket(at("socket.wav"));
  ASSERT_TRUE(socket.bound);

  const struct {
    std::string given;
    OutputKind kind;
    std::string path;  // what is written
    const char* error; // a part of the message, or nullptr for success
  } cases[] = {
      {"-", OutputKind::standardOutput, "", nullptr},
      {at("new.wav"), OutputKind::file, at("new.wav"), nullptr},
      {at("existing.wav"), OutputKind::file, at("existing.wav"), nullptr},
      {at("link.wav"), OutputKind::file, at("existing.wav"), nullptr},
      {at("chain.wav"), OutputKind::file, at("existing.wav"), nullptr},
      {at("dangling.wav"), OutputKind::file, at("later.wav"), nullptr},
      {at("pipe.wav"), OutputKind::stream, at("pipe.wav"), nullptr},
      {at("pipe-link.wav"), OutputKind::stream, at("pipe.wav"), nullptr},
      {"/dev/null", OutputKind::stream, "/dev/null", nullptr},
      {at("folder.wav"), {}, "", "is a folder"},
      {at("socket.wav"), {}, "", "is a socket"},
      {at("loop-a.wav"), {}, "", "loop of symbolic links"},
      {at("missing/new.wav"), {}, "", "does not exist"},
      {"", {}, "", "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    OutputTarget target;
    const auto error = resolveOutputTarget(c.given, target);
    if (c.error != nullptr) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
      continue;
    }
    EXPECT_EQ(error, "");
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.path, c.path);
  }
}

TEST(OutputTarget, ARelativeNameIsTakenFromTheWorkingFolder) {
  testing::ScratchFolder scratch;
  const auto previous = juce::File::getCurrentWorkingDirectory();
  ASSERT_TRUE(scratch.get().setAsCurrentWorkingDirectory());
  OutputTarget target;
  const auto error = resolveOutputTarget("out.flac", target);
  // The working folder is restored before any check, so a failure cannot leave later tests running
  // inside the scratch folder.
  previous.setAsCurrentWorkingDirectory();
  EXPECT_EQ(error, "");
  EXPECT_EQ(target.path, scratch.child("out.flac").getFullPathName().toStdString());
}

} // namespace
} // namespace norva::tools
