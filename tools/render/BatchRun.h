// Runs a batch rendering: each file is rendered by a job of its own, a process running this
// renderer on the one file, N at a time; the results go into the manifest.
#pragma once

#include "tools/render/RenderOptions.h"

#include <string>

namespace norva::tools::render {

// The settings column of the manifest: every option that shapes the output other than the
// preset, in a fixed order ("rate=48000 format=24 type=wav ... set:volume=-6 dB").
std::string batchSettings(const Options& options);

// The renderer's version as the manifest records it.
const char* rendererVersion();

// Renders the batch that `options` asks for by running `executable` (this renderer) once per
// file. Reports each file on standard output and each failure in one line on standard error.
// Returns the exit status: 0 when every file is rendered or was complete, 1 when any failed,
// 2 when the batch cannot start, 128 + the signal when it was interrupted.
int runBatch(const Options& options, const std::string& executable);

} // namespace norva::tools::render
