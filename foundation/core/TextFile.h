// Reading small text files that hold user data.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace norva::foundation::core {

// Largest user data file that is read (settings and presets are a few kilobytes); a larger
// file is treated as unreadable rather than loaded into memory.
inline constexpr int64_t kMaximumTextFileBytes = 16 * 1024 * 1024;

// The whole file as text (UTF-8, or UTF-16 with a byte-order mark); none when the file
// does not exist, is not a regular file, cannot be opened or read, or is too large.
std::optional<juce::String> readTextFile(const juce::File& file,
                                         int64_t maximumBytes = kMaximumTextFileBytes);

} // namespace norva::foundation::core
