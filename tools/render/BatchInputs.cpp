/*
 * Turns the files and folders given for a batch into a list of renderings, each an input path and
 * a relative output path. planBatch takes each input in turn and expands folders through addFolder
 * with a recursive walk. It then sorts the whole list by output, refuses duplicate outputs and
 * keeps one shard of it. The first error found is returned in the plan with no items: a folder
 * that cannot be walked, an empty list or a clash of outputs.
 */
#include "tools/render/BatchInputs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace norva::tools::render {
namespace {

namespace fs = std::filesystem;

bool isMidiFile(const fs::path& path) {
  auto extension = path.extension().string();
  // Lower-cased so that ".MID" and ".Midi" match too.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".mid" || extension == ".midi";
}

// Appends the MIDI files below `folder` to `items`; an error when a folder cannot be read.
std::string addFolder(const std::string& given, const std::string& extension,
                      std::vector<BatchItem>& items) {
  std::error_code error;
  const fs::path folder(given);
  // With the iterator's default options, links to folders are not followed.
  fs::recursive_directory_iterator it(folder, error), end;
  if (error)
    return "cannot read the folder '" + given + "': " + error.message();
  for (; it != end; it.increment(error)) {
    if (error)
      return "cannot read below the folder '" + given + "': " + error.message();
    std::error_code statError;
    // The regular-file check follows links; an entry whose status cannot be read is skipped rather
    // than reported.
    if (!isMidiFile(it->path()) || !it->is_regular_file(statError))
      continue;
    // For example, folder "songs" and file "songs/live/a.MID" give "live/a.wav" for the extension
    // ".wav".
    auto output = it->path().lexically_relative(folder);
    output.replace_extension(extension);
    items.push_back({it->path().string(), output.generic_string()});
  }
  if (error)
    return "cannot read below the folder '" + given + "': " + error.message();
  return {};
}

} // namespace

BatchPlan planBatch(const std::vector<std::string>& inputs, const std::string& extension, int shard,
                    int shardCount) {
  BatchPlan plan;
  std::vector<BatchItem> items;
  for (const auto& given : inputs) {
    std::error_code error;
    // A missing path is not a directory, so it is kept as a file item and fails later in its own
    // job.
    if (fs::is_directory(given, error)) {
      if (plan.error = addFolder(given, extension, items); !plan.error.empty())
        return plan;
      continue;
    }
    // A file (or a path that is missing, which its job then reports).
    auto output = fs::path(given).filename();
    output.replace_extension(extension);
    items.push_back({given, output.generic_string()});
  }
  if (items.empty()) {
    plan.error = "no MIDI files (*.mid, *.midi) found in the inputs";
    return plan;
  }
  std::sort(items.begin(), items.end(), [](const BatchItem& a, const BatchItem& b) {
    // Sorting by output puts any two items with one output next to each other, which the scan
    // below relies on.
    return a.output != b.output ? a.output < b.output : a.input < b.input;
  });
  for (std::size_t i = 1; i < items.size(); ++i)
    if (items[i].output == items[i - 1].output) {
      plan.error = "'" + items[i - 1].input + "' and '" + items[i].input +
                   "' would both be written to '" + items[i].output + "'";
      return plan;
    }
  for (std::size_t i = 0; i < items.size(); ++i)
    if (static_cast<int>(i % static_cast<std::size_t>(shardCount)) == shard - 1)
      plan.items.push_back(std::move(items[i]));
  return plan;
}

} // namespace norva::tools::render
