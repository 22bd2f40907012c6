// Which MIDI files a batch rendering renders and where each output goes.
#pragma once

#include <string>
#include <vector>

namespace norva::tools::render {

// One file of a batch: where it is read and where its output is written.
struct BatchItem {
  std::string input;  // the MIDI file as the user named it (a folder's files below its name)
  std::string output; // the output's path inside the output folder, with '/' between folders
};

// The files of a batch, or why there are none.
struct BatchPlan {
  std::vector<BatchItem> items; // sorted by output
  std::string error;            // a one-line error; empty when the plan holds
};

// The batch of `inputs` (MIDI files and folders): a folder gives every *.mid and *.midi file
// below it (ignoring case, links to folders not followed) with the folder's layout kept, a
// file its own name; each output gets `extension` (".wav") in place of the input's. Two
// inputs that would write one output are refused. Of the sorted list, only the items of
// shard `shard` of `shardCount` (every shardCount-th, starting at item shard - 1) are kept.
BatchPlan planBatch(const std::vector<std::string>& inputs, const std::string& extension,
                    int shard = 1, int shardCount = 1);

} // namespace norva::tools::render
