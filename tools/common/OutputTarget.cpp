/*
 * Turns a command-line output path into an OutputTarget by looking at what the path names on disk,
 * without opening it. resolveOutputTarget makes the path absolute and normalized, then loops over
 * lstat, following symbolic links itself up to kMaxLinks hops, and sorts the final node into a
 * kind. Existing regular files and missing paths go through checkNewFile, since the file is
 * written in their folder.
 */
#include "tools/common/OutputTarget.h"

#include <cerrno>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace norva::tools {
namespace {

namespace fs = std::filesystem;

// Links followed at most, as the kernel allows (beyond this a path is a loop).
constexpr int kMaxLinks = 40;

// Wraps a path in single quotes for error messages.
std::string shownPath(const fs::path& path) {
  std::string text(1, '\'');
  text += path.string();
  text += '\'';
  return text;
}

// A new file at `path`: its folder must exist and be writable.
std::string checkNewFile(const fs::path& path, const std::string& shown) {
  // A path without a parent component lives in the working directory.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return "the folder of '" + shown + "' does not exist";
  if (::access(folder.c_str(), W_OK) != 0)
    return "cannot write into the folder " + shownPath(folder);
  return {};
}

} // namespace

std::string resolveOutputTarget(const std::string& given, OutputTarget& target) {
  if (given == "-") {
    target = {OutputKind::standardOutput, {}};
    return {};
  }
  if (given.empty())
    return "the output path is empty";
  fs::path path = fs::absolute(given).lexically_normal();
  for (int links = 0;; ++links) {
    struct stat info {};
    // ENOENT means the path, or the end of a link chain, does not exist yet, so it becomes a new
    // file; any other lstat failure is reported.
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT)
        return "cannot look at the output " + shownPath(path);
      if (const auto error = checkNewFile(path, given); !error.empty())
        return error;
      target = {OutputKind::file, path.string()};
      return {};
    }
    if (S_ISLNK(info.st_mode)) {
      // links counts hops already followed, so the 41st link in a chain is refused.
      if (links == kMaxLinks)
        return "the output " + shownPath(given) + " is a loop of symbolic links";
      std::error_code error;
      const fs::path next = fs::read_symlink(path, error);
      if (error)
        return "cannot read the symbolic link " + shownPath(path);
      // A relative link target is resolved against the link's own folder: /a/b/out pointing to
      // ../c.wav becomes /a/c.wav.
      path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
      continue;
    }
    // Writability is checked on the folder, not on the file itself.
    if (S_ISREG(info.st_mode)) {
      if (const auto error = checkNewFile(path, given); !error.empty())
        return error;
      target = {OutputKind::file, path.string()};
      return {};
    }
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
      target = {OutputKind::stream, path.string()};
      return {};
    }
    if (S_ISDIR(info.st_mode))
      return "the output " + shownPath(path) + " is a folder";
    if (S_ISSOCK(info.st_mode))
      return "the output " + shownPath(path) + " is a socket, which cannot hold a file";
    if (S_ISBLK(info.st_mode))
      return "the output " + shownPath(path) + " is a block device, which is never overwritten";
    return "the output " + shownPath(path) + " is not a file";
  }
}

} // namespace norva::tools
