// The options of a batch rendering: many MIDI files or folders into an output folder.
#pragma once

#include <string>
#include <vector>

namespace norva::tools::render {

// What a batch rendering was asked for on the command line.
struct BatchOptions {
  std::vector<std::string> moreInputs; // MIDI files or folders after the first input
  std::string outputDir;               // the output folder; empty for a single rendering
  int jobs = 1;                        // renderings at once, each in a process of its own
  std::string type = "wav";            // the outputs' type: wav, flac or ogg
  std::string manifest;                // the manifest; empty for OUTPUT-DIR/manifest.csv
  int shard = 1, shardCount = 1;       // render only the shard-th of shardCount equal parts
  // The rendering options every job gets as given: each option with its values.
  std::vector<std::vector<std::string>> jobOptions;
};

// Whether `arg` is an option of batch renderings only.
bool isBatchOption(const std::string& arg);

// Reads the batch option argv[i] (and its value, advancing i) into `batch`. Returns an empty
// string on success, else a one-line error message.
std::string parseBatchOption(int argc, const char* const* argv, int& i, BatchOptions& batch);

} // namespace norva::tools::render
