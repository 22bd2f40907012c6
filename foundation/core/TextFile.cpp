/*
 * Reads a whole file as text once it is a regular file that opens and whose size is within the
 * limit; any failure gives none.
 */
#include "foundation/core/TextFile.h"

namespace norva::foundation::core {

std::optional<juce::String> readTextFile(const juce::File& file, int64_t maximumBytes) {
  if (!file.existsAsFile())
    return std::nullopt;
  juce::FileInputStream input(file);
  if (input.failedToOpen())
    return std::nullopt;
  const auto size = input.getTotalLength();
  // The size is checked before reading, so an oversized file is never loaded.
  if (size < 0 || size > maximumBytes)
    return std::nullopt;
  auto text = input.readEntireStreamAsString();
  if (input.getStatus().failed())
    return std::nullopt;
  return text;
}

} // namespace norva::foundation::core
