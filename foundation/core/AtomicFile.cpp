#include "foundation/core/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norva::foundation::core {
namespace {

// Distinguishes temporary files of concurrent writes within one process.
std::atomic<unsigned> temporaryCounter{0};

bool writeAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Makes the rename itself durable; a folder that cannot be synced is not an error.
void syncFolder(const juce::File& folder) {
  const int fd = ::open(folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

} // namespace

bool writeAtomically(const juce::File& target, const void* data, std::size_t numBytes) {
  if (target.getFullPathName().isEmpty() || (data == nullptr && numBytes > 0))
    return false;

  const juce::File destination = target.isSymbolicLink() ? target.getLinkedTarget() : target;
  if (destination.isDirectory())
    return false;
  const juce::File folder = destination.getParentDirectory();
  if (!folder.isDirectory())
    return false;

  // Permissions for the new file: those of the file it replaces, else 0666 less the umask.
  mode_t mode = 0666;
  struct stat existing {};
  const bool replacing = ::stat(destination.getFullPathName().toRawUTF8(), &existing) == 0;
  if (replacing)
    mode = existing.st_mode & 07777;

  // A hidden name next to the target, so the rename stays within one file system.
  juce::File temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const auto name = "." + destination.getFileName() + ".tmp-" +
                      juce::String(static_cast<int>(::getpid())) + "-" +
                      juce::String(temporaryCounter.fetch_add(1));
    temporary = folder.getChildFile(name);
    fd = ::open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                mode);
    if (fd < 0 && errno != EEXIST)
      return false;
  }
  if (fd < 0)
    return false;

  bool ok = writeAll(fd, static_cast<const char*>(data), numBytes);
  if (ok && replacing)
    ok = ::fchmod(fd, mode) == 0;
  if (ok)
    ok = ::fsync(fd) == 0;
  if (::close(fd) != 0)
    ok = false;
  if (ok)
    ok = std::rename(temporary.getFullPathName().toRawUTF8(),
                     destination.getFullPathName().toRawUTF8()) == 0;
  if (!ok) {
    ::unlink(temporary.getFullPathName().toRawUTF8());
    return false;
  }
  syncFolder(folder);
  return true;
}

bool writeTextAtomically(const juce::File& target, const juce::String& text) {
  return writeAtomically(target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

} // namespace norva::foundation::core
