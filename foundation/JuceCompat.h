// The few framework calls whose form differs between the JUCE versions the project builds
// with (7.0.5 from Debian, and 8). Code elsewhere calls these instead of the framework, so a
// change of version touches this file only.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace juce {
#if JUCE_MAJOR_VERSION >= 8
namespace detail {
#endif
// The framework's step of its message loop (declared here because the framework keeps it out
// of its headers; JUCE 8 moved it into juce::detail).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
#if JUCE_MAJOR_VERSION >= 8
} // namespace detail
#endif
} // namespace juce

// The specifier an override of ResizableWindow::getContentComponentBorder needs: the
// function is const from JUCE 8 on.
#if JUCE_MAJOR_VERSION >= 8
#define NORVA_CONTENT_BORDER_CONST const
#else
#define NORVA_CONTENT_BORDER_CONST
#endif

// True when the framework is at least version major.minor.build.
#define NORVA_JUCE_AT_LEAST(major, minor, build)                                                   \
  (JUCE_MAJOR_VERSION > (major) ||                                                                 \
   (JUCE_MAJOR_VERSION == (major) &&                                                               \
    (JUCE_MINOR_VERSION > (minor) ||                                                               \
     (JUCE_MINOR_VERSION == (minor) && JUCE_BUILDNUMBER >= (build)))))

namespace norva::foundation::compat {

// True when building with JUCE 8 or later.
inline constexpr bool kIsJuce8OrLater = JUCE_MAJOR_VERSION >= 8;

// Hands a plug-in format to a format manager, which owns it from then on (before 8.0.11 the
// framework's call takes a raw owning pointer).
inline void addPluginFormat(juce::AudioPluginFormatManager& manager,
                            std::unique_ptr<juce::AudioPluginFormat> format) {
#if NORVA_JUCE_AT_LEAST(8, 0, 11)
  manager.addFormat(std::move(format));
#else
  manager.addFormat(format.release());
#endif
}

// A writer of `format` onto `stream`. On success the writer owns the stream and `stream` is
// empty; on failure `stream` still holds it. From 8.0.9 the framework takes the settings as
// one options record.
inline std::unique_ptr<juce::AudioFormatWriter>
createAudioFormatWriter(juce::AudioFormat& format, std::unique_ptr<juce::OutputStream>& stream,
                        double sampleRate, int channels, int bitsPerSample,
                        int qualityOptionIndex = 0) {
#if NORVA_JUCE_AT_LEAST(8, 0, 9)
  return format.createWriterFor(stream, juce::AudioFormatWriterOptions{}
                                            .withSampleRate(sampleRate)
                                            .withNumChannels(channels)
                                            .withBitsPerSample(bitsPerSample)
                                            .withQualityOptionIndex(qualityOptionIndex));
#else
  std::unique_ptr<juce::AudioFormatWriter> writer(
      format.createWriterFor(stream.get(), sampleRate, static_cast<unsigned>(channels),
                             bitsPerSample, {}, qualityOptionIndex));
  if (writer != nullptr)
    stream.release(); // the writer owns the stream now
  return writer;
#endif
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

// Runs one message waiting for the message thread, if there is one; true when it ran one. For
// processes without a running message loop (the tests, offline hosts): the framework offers no
// public single step unless modal loops are allowed, which its plug-in builds keep off.
inline bool dispatchWaitingMessage() {
#if JUCE_MAJOR_VERSION >= 8
  return juce::detail::dispatchNextMessageOnSystemQueue(true);
#else
  return juce::dispatchNextMessageOnSystemQueue(true);
#endif
}

} // namespace norva::foundation::compat
