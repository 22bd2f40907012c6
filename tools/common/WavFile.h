// Writes a stereo WAV file atomically: a temporary file beside the target, then a rename,
// so a failed or interrupted write never leaves a partial file.
#pragma once

#include <span>
#include <string>

namespace norva::tools {

// Sample formats of the written file.
enum class WavFormat { pcm16, pcm24, float32 };

// Writes left/right (equal length) at `sampleRate` to `path`. Returns an empty string on
// success, else a one-line error message.
std::string writeStereoWav(const std::string& path, std::span<const float> left,
                           std::span<const float> right, double sampleRate, WavFormat format);

} // namespace norva::tools
