/*
 * Recognises and reads the options that only batch renderings take, storing each into a
 * BatchOptions. isBatchOption picks them out of the command line, and parseBatchOption then reads
 * one of them with its value, returning an error message or an empty string.
 */
#include "tools/render/BatchOptions.h"

#include <cerrno>
#include <cstdlib>

namespace norva::tools::render {
namespace {

// The whole of `text` as a decimal integer within [low, high].
bool parseInteger(const std::string& text, int low, int high, int& value) {
  // At most nine digits keeps the number within int before atoi; a sign, blank or decimal point is
  // refused.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
    return false;
  value = std::atoi(text.c_str());
  return value >= low && value <= high;
}

// Most renderings at once: far more than a machine has cores, so a typo is caught.
constexpr int kMaxJobs = 1024;

} // namespace

bool isBatchOption(const std::string& arg) {
  return arg == "--output-dir" || arg == "-j" || arg == "--jobs" || arg == "--type" ||
         arg == "--manifest" || arg == "--shard";
}

std::string parseBatchOption(int argc, const char* const* argv, int& i, BatchOptions& batch) {
  const std::string arg = argv[i];
  std::string value;
  // A value is consumed whenever one follows; with none it stays empty, and each option refuses an
  // empty value.
  if (i + 1 < argc)
    value = argv[++i];
  else
    value.clear();
  if (arg == "--output-dir") {
    if (value.empty())
      return arg + " needs a folder";
    batch.outputDir = value;
  } else if (arg == "-j" || arg == "--jobs") {
    if (!parseInteger(value, 1, kMaxJobs, batch.jobs))
      return arg + " needs a number of jobs from 1 to " + std::to_string(kMaxJobs);
  } else if (arg == "--type") {
    if (value != "wav" && value != "flac" && value != "ogg")
      return "--type must be wav, flac or ogg";
    batch.type = value;
  } else if (arg == "--manifest") {
    if (value.empty())
      return arg + " needs a file name";
    batch.manifest = value;
  } else if (arg == "--shard") {
    const auto slash = value.find('/');
    int shard = 0, count = 0;
    // The count is read first so that it bounds the shard: "2/8" gives shard 2 of 8, while "9/8"
    // and "0/8" are refused.
    if (slash == std::string::npos || !parseInteger(value.substr(slash + 1), 1, 1000000, count) ||
        !parseInteger(value.substr(0, slash), 1, count, shard))
      return "--shard needs K/N with 1 <= K <= N, e.g. --shard 2/8";
    batch.shard = shard;
    batch.shardCount = count;
  }
  return {};
}

} // namespace norva::tools::render
