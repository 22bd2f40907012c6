// The few framework calls whose form differs between the JUCE versions the project builds
// with (7.0.5 from Debian, and 8). Code elsewhere calls these instead of the framework, so a
// change of version touches this file only.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace norva::plugins::compat {

// True when building with JUCE 8 or later.
inline constexpr bool isJuce8OrLater = JUCE_MAJOR_VERSION >= 8;

// Hands a plug-in format to a format manager, which owns it from then on (the framework's
// call takes a raw owning pointer).
inline void addPluginFormat(juce::AudioPluginFormatManager& manager,
                            std::unique_ptr<juce::AudioPluginFormat> format) {
  manager.addFormat(format.release());
}

} // namespace norva::plugins::compat
