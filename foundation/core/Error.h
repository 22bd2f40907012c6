// The error of a fallible user-level operation: a numeric code and a message for the user.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace norva::foundation::core {

// Error codes shared by every fallible operation of the family.
namespace errorCode {
// Invalid input or request: an empty name, an index out of range, a file of the wrong kind.
inline constexpr int32_t kInvalid = 1;
// Nothing to act on: no presets, a folder that does not exist.
inline constexpr int32_t kNothing = 2;
// File-system, read or write failure.
inline constexpr int32_t kFileSystem = 3;
// The request is not allowed, such as deleting a factory preset.
inline constexpr int32_t kNotAllowed = 5;
} // namespace errorCode

// A failure: its code and its message, already translated and formatted when made.
struct Error {
  int32_t code = 0;     // one of errorCode
  juce::String message; // shown to the user as it stands
};

} // namespace norva::foundation::core
