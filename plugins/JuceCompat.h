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

// The platform's default sans-serif font at a height in pixels, plain or bold (JUCE 8 builds
// fonts from FontOptions and deprecates the height constructor).
inline juce::Font font(float height, bool bold = false) {
#if JUCE_MAJOR_VERSION >= 8
  return juce::Font(juce::FontOptions(height, bold ? juce::Font::bold : juce::Font::plain));
#else
  return juce::Font(height, bold ? juce::Font::bold : juce::Font::plain);
#endif
}

// The platform's default monospaced font at a height in pixels.
inline juce::Font monospacedFont(float height) {
#if JUCE_MAJOR_VERSION >= 8
  return juce::Font(
      juce::FontOptions(juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain));
#else
  return juce::Font(juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain);
#endif
}

} // namespace norva::plugins::compat
