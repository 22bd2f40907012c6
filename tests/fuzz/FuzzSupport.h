// Small helpers of the libFuzzer harnesses.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace norva::fuzz {

// Ends the run (a finding) when a property does not hold.
inline void check(bool condition) {
  if (!condition)
    std::abort();
}

// Writes the bytes as the whole file (an empty input leaves an empty file, not none).
inline bool writeBytes(const juce::File& file, const uint8_t* data, size_t size) {
  juce::FileOutputStream out(file);
  return out.openedOk() && out.setPosition(0) && out.truncate().wasOk() && out.write(data, size) &&
         (out.flush(), out.getStatus().wasOk());
}

} // namespace norva::fuzz
