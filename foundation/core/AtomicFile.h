// Atomic replacement of files that hold the user's data.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace norva::foundation::core {

// Replaces the content of `target` with the given bytes so that a crash, a full disk or a
// failed write never leaves a half-written file: the bytes go to a temporary file in the
// same folder, which is flushed to disk and then renamed over the target. The folder must
// exist. An existing target keeps its permissions; a symbolic link is followed and its
// target replaced. Returns false (with the old file untouched) on any failure.
bool writeAtomically(const juce::File& target, const void* data, std::size_t numBytes);

// Writes `text` as UTF-8 without byte-order mark, exactly as given, via writeAtomically.
bool writeTextAtomically(const juce::File& target, const juce::String& text);

} // namespace norva::foundation::core
