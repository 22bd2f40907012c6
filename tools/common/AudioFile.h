// Writes a stereo recording as a WAV, FLAC or Ogg Vorbis file through the framework's
// writers: into a regular file atomically (a temporary file beside it, then a rename, so a
// failed write never leaves a partial file), or straight into a FIFO, a character device or
// standard output, which receive a complete stream with the right lengths in its header.
#pragma once

#include "tools/common/OutputTarget.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace norva::tools {

// Sample formats of the written file.
enum class SampleFormat { pcm16, pcm24, float32 };

// The kinds of audio file written.
enum class FileType { wav, flac, ogg };

// The file type named by the extension of `path` (ignoring case; no extension means WAV), or
// nothing for an extension no writer serves.
std::optional<FileType> fileTypeForPath(const std::string& path);

// The extensions that fileTypeForPath knows, for messages: ".wav, .flac or .ogg".
const char* supportedExtensions();

// Why a file of `type` cannot hold `frames` stereo frames in `format` (FLAC holds 16 or 24
// bits; a WAV file's sizes are 32-bit, so it ends below 4 GiB), or an empty string.
std::string checkAudioFile(FileType type, SampleFormat format, std::uint64_t frames,
                           double sampleRate);

// Writes left/right (equal length) at `sampleRate` to `target`. Returns an empty string on
// success, else a one-line error message; a regular file is then left as it was.
std::string writeStereoAudio(const OutputTarget& target, std::span<const float> left,
                             std::span<const float> right, double sampleRate, SampleFormat format,
                             FileType type);

} // namespace norva::tools
