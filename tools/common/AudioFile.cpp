#include "tools/common/AudioFile.h"

#include "foundation/JuceCompat.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace norva::tools {
namespace {

// The file's first bytes kept to be rewritten: the framework's writers go back to fill in
// lengths within the first few hundred bytes (WAV header, FLAC stream info).
constexpr std::size_t kHeadBytes = 65536;
// Frames handed to a writer at a time.
constexpr std::size_t kChunkFrames = 65536;
// The WAV writer's header: RIFF, a JUNK chunk reserving room, "fmt ", and the "data" header.
constexpr std::size_t kWavHeaderBytes = 104;
// The largest WAV file: its RIFF size field counts 32 bits.
constexpr std::uint64_t kWavLimitBytes = 0xffffffffULL;
// Ogg Vorbis at the framework's quality option "256 kbps".
constexpr int kOggQualityIndex = 8;

int bitsOf(SampleFormat format) {
  return format == SampleFormat::pcm16 ? 16 : format == SampleFormat::pcm24 ? 24 : 32;
}

// A stream onto a file descriptor it does not own: standard output, a FIFO, a device.
class DescriptorStream final : public juce::OutputStream {
public:
  explicit DescriptorStream(int descriptor)
      : fd(descriptor), seekable(::lseek(descriptor, 0, SEEK_CUR) != -1) {}
  bool isSeekable() const { return seekable; }
  bool failed() const { return writeFailed; }
  void flush() override {}
  juce::int64 getPosition() override { return position; }
  bool setPosition(juce::int64 newPosition) override {
    if (!seekable || ::lseek(fd, newPosition, SEEK_SET) == -1)
      return false;
    position = newPosition;
    return true;
  }
  bool write(const void* data, std::size_t count) override {
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0 && !writeFailed) {
      const ssize_t written = ::write(fd, bytes, count);
      if (written < 0 && errno == EINTR)
        continue;
      if (written <= 0) {
        writeFailed = true;
        break;
      }
      bytes += written;
      count -= static_cast<std::size_t>(written);
      position += written;
    }
    return !writeFailed;
  }

private:
  int fd;
  bool seekable;
  bool writeFailed = false;
  juce::int64 position = 0;
};

// What a writer sees: forwards to `sink` (or drops the bytes when there is none), keeps a
// copy of the file's first bytes as they finally stand, and, on a sink that cannot seek,
// sends `replacement` in place of the first bytes, so that a header the writer can only
// complete by seeking back goes out complete in the first place. What the writer sends after
// such a refused seek back is that header again, and is dropped.
class ForwardingStream final : public juce::OutputStream {
public:
  ForwardingStream(juce::OutputStream* destination, bool canSeek, juce::MemoryBlock firstBytes,
                   juce::MemoryBlock& headCopy)
      : sink(destination), seekable(canSeek), replacement(std::move(firstBytes)), head(headCopy) {}
  void flush() override {
    if (sink != nullptr)
      sink->flush();
  }
  juce::int64 getPosition() override { return position; }
  bool setPosition(juce::int64 newPosition) override {
    if (sink != nullptr && (!seekable || !sink->setPosition(newPosition))) {
      rewinding = true;
      return false;
    }
    position = newPosition;
    return true;
  }
  bool write(const void* data, std::size_t count) override {
    const auto* bytes = static_cast<const char*>(data);
    const auto start = static_cast<std::size_t>(position);
    if (start < kHeadBytes) {
      const std::size_t kept = std::min(count, kHeadBytes - start);
      if (head.getSize() < start + kept)
        head.setSize(start + kept, true);
      head.copyFrom(bytes, static_cast<int>(start), kept);
    }
    position += static_cast<juce::int64>(count);
    if (sink == nullptr || rewinding)
      return true;
    if (start < replacement.getSize()) {
      std::vector<char> patched(bytes, bytes + count);
      const std::size_t replaced = std::min(count, replacement.getSize() - start);
      std::memcpy(patched.data(), static_cast<const char*>(replacement.getData()) + start,
                  replaced);
      return sink->write(patched.data(), count);
    }
    return sink->write(bytes, count);
  }

private:
  juce::OutputStream* sink;
  bool seekable;
  juce::MemoryBlock replacement;
  juce::MemoryBlock& head;
  juce::int64 position = 0;
  bool rewinding = false;
};

std::unique_ptr<juce::AudioFormat> formatFor(FileType type) {
  switch (type) {
  case FileType::flac:
    return std::make_unique<juce::FlacAudioFormat>();
  case FileType::ogg:
    return std::make_unique<juce::OggVorbisAudioFormat>();
  case FileType::wav:
    break;
  }
  return std::make_unique<juce::WavAudioFormat>();
}

// Completes the framework's header of a 32-bit float WAV file: its 16-byte "fmt " chunk lacks
// the extension size that every format other than PCM carries (readers such as sox warn about
// it), and a "fact" chunk with the frame count belongs to such files. The header keeps its
// length: the JUNK chunk that reserves room shrinks by what the two grow. Returns false,
// touching nothing, when the header is not the one expected.
bool completeFloatHeader(juce::MemoryBlock& head) {
  if (head.getSize() < kWavHeaderBytes)
    return false;
  auto* bytes = static_cast<juce::uint8*>(head.getData());
  const auto word = [bytes](std::size_t at) {
    return juce::ByteOrder::littleEndianInt(bytes + at);
  };
  const auto half = [bytes](std::size_t at) {
    return juce::ByteOrder::littleEndianShort(bytes + at);
  };
  if (std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVEJUNK", 8) != 0 ||
      word(16) != 52 || std::memcmp(bytes + 72, "fmt ", 4) != 0 || word(76) != 16 ||
      half(80) != 3 || half(92) == 0 || std::memcmp(bytes + 96, "data", 4) != 0)
    return false;
  const juce::uint32 frames = word(100) / half(92); // data bytes / bytes per frame
  juce::MemoryOutputStream out;
  out.write("JUNK", 4);
  out.writeInt(38);
  out.writeRepeatedByte(0, 38);
  out.write("fmt ", 4);
  out.writeInt(18);
  out.write(bytes + 80, 16); // format, channels, rate, bytes per second, block align, bits
  out.writeShort(0);         // no extension
  out.write("fact", 4);
  out.writeInt(4);
  out.writeInt(static_cast<int>(frames));
  jassert(out.getDataSize() == 84);
  std::memcpy(bytes + 12, out.getData(), out.getDataSize());
  return true;
}

// One run of the writer of `type` over the recording into `sink` (nullptr: nowhere, to learn
// the first bytes). Returns false when no writer could be made or a write failed.
bool encode(juce::OutputStream* sink, bool seekable, const juce::MemoryBlock& replacement,
            juce::MemoryBlock& head, std::span<const float> left, std::span<const float> right,
            double sampleRate, SampleFormat format, FileType type) {
  auto audioFormat = formatFor(type);
  std::unique_ptr<juce::OutputStream> stream =
      std::make_unique<ForwardingStream>(sink, seekable, replacement, head);
  const auto writer = foundation::compat::createAudioFormatWriter(
      *audioFormat, stream, sampleRate, 2, type == FileType::ogg ? 16 : bitsOf(format),
      type == FileType::ogg ? kOggQualityIndex : 0);
  if (writer == nullptr)
    return false;
  const std::size_t total = std::min(left.size(), right.size());
  for (std::size_t done = 0; done < total;) {
    const std::size_t count = std::min(kChunkFrames, total - done);
    const float* channels[] = {left.data() + done, right.data() + done};
    if (!writer->writeFromFloatArrays(channels, 2, static_cast<int>(count)))
      return false;
    done += count;
  }
  // The writer completes the file when it goes; the caller checks the sink's status.
  return true;
}

// Writes the recording into `sink`, complete with its header whether or not it can seek.
bool writeInto(juce::OutputStream& sink, bool seekable, std::span<const float> left,
               std::span<const float> right, double sampleRate, SampleFormat format,
               FileType type) {
  const bool patchFloat = type == FileType::wav && format == SampleFormat::float32;
  juce::MemoryBlock head;
  if (seekable) {
    if (!encode(&sink, true, {}, head, left, right, sampleRate, format, type))
      return false;
    if (patchFloat && completeFloatHeader(head)) {
      const auto end = sink.getPosition();
      return sink.setPosition(0) && sink.write(head.getData(), kWavHeaderBytes) &&
             sink.setPosition(end);
    }
    return true;
  }
  // An Ogg stream is written front to back; the others learn their final header first.
  juce::MemoryBlock finalHead;
  if (type != FileType::ogg) {
    if (!encode(nullptr, true, {}, finalHead, left, right, sampleRate, format, type))
      return false;
    if (patchFloat)
      completeFloatHeader(finalHead);
  }
  return encode(&sink, false, finalHead, head, left, right, sampleRate, format, type);
}

std::string writeFileAtomically(const std::string& path, std::span<const float> left,
                                std::span<const float> right, double sampleRate,
                                SampleFormat format, FileType type) {
  const juce::File file(path);
  if (!file.getParentDirectory().isDirectory())
    return "the folder of '" + path + "' does not exist";
  const juce::File temporary = file.getSiblingFile("." + file.getFileName() + ".partial");
  bool written = false;
  {
    juce::FileOutputStream stream(temporary);
    if (!stream.openedOk())
      return "cannot write '" + path + "'";
    stream.setPosition(0);
    stream.truncate();
    written = writeInto(stream, true, left, right, sampleRate, format, type);
    stream.flush();
    written = written && stream.getStatus().wasOk();
  }
  if (!written || !temporary.moveFileTo(file)) {
    temporary.deleteFile();
    return "writing '" + path + "' failed";
  }
  return {};
}

} // namespace

std::optional<FileType> fileTypeForPath(const std::string& path) {
  const auto extension = juce::File(juce::String(path)).getFileExtension().toLowerCase();
  if (extension.isEmpty() || extension == ".wav")
    return FileType::wav;
  if (extension == ".flac")
    return FileType::flac;
  if (extension == ".ogg")
    return FileType::ogg;
  return std::nullopt;
}

const char* supportedExtensions() {
  return ".wav, .flac or .ogg";
}

std::string checkAudioFile(FileType type, SampleFormat format, std::uint64_t frames,
                           double sampleRate) {
  if (type == FileType::flac && format == SampleFormat::float32)
    return "FLAC holds 16 or 24-bit samples, not float (use -f 16 or -f 24, or a .wav file)";
  if (type == FileType::wav) {
    const auto bytes =
        kWavHeaderBytes + frames * 2 * static_cast<std::uint64_t>(bitsOf(format) / 8);
    if (bytes > kWavLimitBytes)
      return "a WAV file of " + std::to_string(frames / static_cast<std::uint64_t>(sampleRate)) +
             " s at " + std::to_string(static_cast<long>(sampleRate)) + " Hz and " +
             std::to_string(bitsOf(format)) +
             " bits would pass the format's 4 GiB limit: write a .flac file, or choose a lower "
             "rate, a smaller sample format or a shorter --max-length";
  }
  return {};
}

std::string writeStereoAudio(const OutputTarget& target, std::span<const float> left,
                             std::span<const float> right, double sampleRate, SampleFormat format,
                             FileType type) {
  if (const auto error =
          checkAudioFile(type, format, std::min(left.size(), right.size()), sampleRate);
      !error.empty())
    return error;
  if (target.kind == OutputKind::file)
    return writeFileAtomically(target.path, left, right, sampleRate, format, type);

  const bool toStandardOutput = target.kind == OutputKind::standardOutput;
  const std::string shown = toStandardOutput ? "standard output" : "'" + target.path + "'";
  const int fd =
      toStandardOutput ? STDOUT_FILENO : ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return "cannot open " + shown + " for writing";
  bool written = false;
  {
    DescriptorStream stream(fd);
    written = writeInto(stream, stream.isSeekable(), left, right, sampleRate, format, type) &&
              !stream.failed();
  }
  if (!toStandardOutput && ::close(fd) != 0)
    written = false;
  return written ? std::string() : "writing to " + shown + " failed";
}

} // namespace norva::tools
