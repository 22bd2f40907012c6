// Helpers for the processor's tests: a processor whose user files live in a scratch folder,
// parameter setting, and comparison of engine output.
#pragma once

#include "piano/PianoProcessor.h"
#include "tests/plugins/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace norva::piano::testing {

// Points the user application-data folder at a scratch folder for the lifetime of the
// object, so a processor sees no user presets or MIDI library and writes nothing of the
// user's.
class ScopedConfigFolder {
public:
  ScopedConfigFolder() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
      previous = old;
    ::setenv("XDG_CONFIG_HOME", scratch.get().getFullPathName().toRawUTF8(), 1);
  }
  ~ScopedConfigFolder() {
    if (previous.isNotEmpty())
      ::setenv("XDG_CONFIG_HOME", previous.toRawUTF8(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  ScopedConfigFolder(const ScopedConfigFolder&) = delete;
  ScopedConfigFolder& operator=(const ScopedConfigFolder&) = delete;

  // The scratch folder.
  const juce::File& folder() const { return scratch.get(); }

private:
  norva::testing::ScratchFolder scratch;
  juce::String previous;
};

// Sets a parameter to a plain value, as a host or the user interface does.
inline void setParameter(PianoProcessor& processor, const char* id, float plain) {
  auto* parameter = processor.getParameterState().getParameter(id);
  ASSERT_NE(parameter, nullptr) << id;
  parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

// Renders `sections` engine sections of 256 samples from both engines and tells whether
// all eight signals are identical, sample for sample.
inline bool enginesAgree(PianoEngine& a, PianoEngine& b, int sections = 24) {
  for (int s = 0; s < sections; ++s) {
    const auto x = a.renderSection(256);
    const auto y = b.renderSection(256);
    const std::span<float> left[] = {x.soundboardLeft, x.soundboardRight, x.zone0,
                                     x.zone1,          x.zone2,           x.zone3,
                                     x.directLeft,     x.directRight};
    const std::span<float> right[] = {y.soundboardLeft, y.soundboardRight, y.zone0,
                                      y.zone1,          y.zone2,           y.zone3,
                                      y.directLeft,     y.directRight};
    for (std::size_t i = 0; i < 8; ++i)
      if (left[i].size() != right[i].size() ||
          std::memcmp(left[i].data(), right[i].data(), left[i].size_bytes()) != 0)
        return false;
  }
  return true;
}

} // namespace norva::piano::testing
