// Where a command-line tool writes its output file: a regular file (replaced atomically), a
// stream it writes straight into (a FIFO or a character device such as /dev/null), or
// standard output ("-"). Symbolic links are followed to their targets.
#pragma once

#include <string>

namespace norva::tools {

// How the output reaches its destination.
enum class OutputKind {
  file,          // a regular file or a new path: a temporary file renamed over it
  stream,        // a FIFO or character device, opened and written in place
  standardOutput // the tool's standard output
};

// The resolved destination of an output path.
struct OutputTarget {
  OutputKind kind = OutputKind::file;
  std::string path; // the path written (a link's target); empty for standard output
};

// Resolves `given` ("-" for standard output) into `target`. Returns an empty string on
// success, else a one-line error: the path is a folder, a socket or a block device, a link
// points nowhere that can be written, or the folder of a new file is missing or read-only.
std::string resolveOutputTarget(const std::string& given, OutputTarget& target);

} // namespace norva::tools
