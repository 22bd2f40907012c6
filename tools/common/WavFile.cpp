/*
 * Writes the WAV into a hidden sibling ".name.partial" and renames it over the target only after
 * every sample is written and flushed. On any failure after the temporary is opened, it is
 * deleted. The path is resolved against the working directory.
 */
#include "tools/common/WavFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace norva::tools {

std::string writeStereoWav(const std::string& path, std::span<const float> left,
                           std::span<const float> right, double sampleRate, WavFormat format) {
  const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
  const std::string shown = file.getFullPathName().toStdString();
  if (!file.getParentDirectory().isDirectory())
    return "the folder of '" + shown + "' does not exist";
  const juce::File temporary = file.getSiblingFile("." + file.getFileName() + ".partial");
  // float32 maps to 32 bits per sample.
  const int bits = format == WavFormat::pcm16 ? 16 : format == WavFormat::pcm24 ? 24 : 32;
  bool written = false;
  {
    auto stream = std::make_unique<juce::FileOutputStream>(temporary);
    if (!stream->openedOk())
      return "cannot write '" + shown + "'";
    // A FileOutputStream opens at the end of an existing file, so a leftover temporary is rewound
    // and cut empty.
    stream->setPosition(0);
    stream->truncate();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, 2, bits, {}, 0));
    if (writer == nullptr) {
      temporary.deleteFile();
      return "cannot create a WAV file with these settings";
    }
    // If createWriterFor fails, the stream is still owned by the unique_ptr and freed on return.
    stream.release(); // the writer owns the stream now
    const float* channels[] = {left.data(), right.data()};
    // The shorter channel sets the frame count; extra samples are dropped.
    const auto total = static_cast<int>(std::min(left.size(), right.size()));
    // The scope ends here, destroying the writer and closing the file before the rename.
    written = writer->writeFromFloatArrays(channels, 2, total) && writer->flush();
  }
  if (!written || !temporary.moveFileTo(file)) {
    temporary.deleteFile();
    return "writing '" + shown + "' failed";
  }
  return {};
}

} // namespace norva::tools
