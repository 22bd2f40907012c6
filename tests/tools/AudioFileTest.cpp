/*
 * Tests the audio writer end to end: the type chosen from a path's extension, the size check made
 * before any writing, and files written through resolveOutputTarget and writeStereoAudio. Each
 * written file is then read back with the framework's readers, or compared byte for byte with a
 * plain file. One fixed stereo Recording at 48 kHz is written to plain files, a FIFO, a symbolic
 * link, and a file whose write is cut short by a size limit. After each write the test checks what
 * is left in the ScratchFolder.
 */
#include "tools/common/AudioFile.h"
#include "tests/foundation/TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <vector>

#include <sys/stat.h>

namespace norva::tools {
namespace {

// A short stereo recording: two sines of different pitch, well below full scale.
struct Recording {
  std::vector<float> left, right;
  // The channels differ in pitch, sign and peak (0.5 and 0.25), so a swapped or clipped channel
  // shows up in the read-back comparison.
  explicit Recording(std::size_t frames = 30000) : left(frames), right(frames) {
    for (std::size_t i = 0; i < frames; ++i) {
      left[i] = 0.5f * std::sin(0.01f * static_cast<float>(i));
      right[i] = -0.25f * std::sin(0.03f * static_cast<float>(i));
    }
  }
};

juce::MemoryBlock bytesOf(const juce::File& file) {
  juce::MemoryBlock block;
  file.loadFileAsData(block);
  return block;
}

// Follows the tools' own two steps: a resolve error is returned unchanged, so an empty string
// means both resolving and writing succeeded.
std::string write(const std::string& path, const Recording& sound, SampleFormat format,
                  FileType type) {
  OutputTarget target;
  if (const auto error = resolveOutputTarget(path, target); !error.empty())
    return error;
  return writeStereoAudio(target, sound.left, sound.right, 48000.0, format, type);
}

// "A.WAV" and "c.Ogg" show the match ignores case, and "x.wav.txt" shows only the last extension
// counts. The extensionless "/dev/null" is expected to be WAV.
TEST(AudioFile, TheExtensionNamesTheType) {
  const struct {
    const char* path;
    std::optional<FileType> type;
  } cases[] = {
      {"a.wav", FileType::wav},    {"A.WAV", FileType::wav},     {"b.flac", FileType::flac},
      {"c.Ogg", FileType::ogg},    {"/dev/null", FileType::wav}, {"x.mp3", std::nullopt},
      {"x.wav.txt", std::nullopt}, {"x.aiff", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fileTypeForPath(c.path), c.type) << c.path;
}

TEST(AudioFile, FilesTooLargeForTheirFormatAreRefusedBeforehand) {
  // A WAV file's sizes count 32 bits: 4 GiB less the 104-byte header.
  const std::uint64_t limit = 0xffffffffULL - 104;
  // A stereo frame takes 4, 6 or 8 bytes for 16-bit, 24-bit or float, so for 16-bit the last
  // accepted length is limit / 4 = 1073741797 frames (4294967188 bytes). One frame more passes the
  // limit. FLAC refuses float even at 10 frames, while Ogg takes the full limit.
  const struct {
    FileType type;
    SampleFormat format;
    std::uint64_t frames;
    bool refused;
  } cases[] = {
      {FileType::wav, SampleFormat::pcm16, limit / 4, false},
      {FileType::wav, SampleFormat::pcm16, limit / 4 + 1, true},
      {FileType::wav, SampleFormat::pcm24, limit / 6, false},
      {FileType::wav, SampleFormat::pcm24, limit / 6 + 1, true},
      {FileType::wav, SampleFormat::float32, limit / 8, false},
      {FileType::wav, SampleFormat::float32, limit / 8 + 1, true},
      {FileType::flac, SampleFormat::pcm24, limit, false},
      {FileType::flac, SampleFormat::float32, 10, true},
      {FileType::ogg, SampleFormat::float32, limit, false},
  };
  for (const auto& c : cases) {
    const auto error = checkAudioFile(c.type, c.format, c.frames, 96000.0);
    EXPECT_EQ(!error.empty(), c.refused) << c.frames << ": " << error;
  }
  EXPECT_NE(checkAudioFile(FileType::wav, SampleFormat::pcm24, limit, 48000.0).find("4 GiB"),
            std::string::npos);
}

TEST(AudioFile, EachTypeReadsBackAsWritten) {
  testing::ScratchFolder scratch;
  const Recording sound;
  juce::AudioFormatManager formats;
  formats.registerBasicFormats();
  // A 16-bit step is 1/32768 ≈ 3.1e-5 and a 24-bit step about 1.2e-7, both inside their bounds.
  // Float WAV must come back exact, and lossy Ogg only within 0.05.
  const struct {
    const char* name;
    FileType type;
    SampleFormat format;
    float tolerance;
  } cases[] = {
      {"a.wav", FileType::wav, SampleFormat::pcm16, 1e-4f},
      {"b.wav", FileType::wav, SampleFormat::pcm24, 1e-6f},
      {"c.wav", FileType::wav, SampleFormat::float32, 0.0f},
      {"d.flac", FileType::flac, SampleFormat::pcm16, 1e-4f},
      {"e.flac", FileType::flac, SampleFormat::pcm24, 1e-6f},
      {"f.ogg", FileType::ogg, SampleFormat::pcm24, 0.05f}, // lossy
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = scratch.child(c.name);
    ASSERT_EQ(write(file.getFullPathName().toStdString(), sound, c.format, c.type), "");
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    ASSERT_NE(reader, nullptr);
    // The length is asserted rather than expected, because the buffer below is sized from the
    // recording but filled from the file.
    ASSERT_EQ(reader->lengthInSamples, static_cast<juce::int64>(sound.left.size()));
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->sampleRate, 48000.0);
    juce::AudioBuffer<float> read(2, static_cast<int>(sound.left.size()));
    ASSERT_TRUE(reader->read(&read, 0, read.getNumSamples(), 0, true, true));
    float worst = 0.0f;
    for (int i = 0; i < read.getNumSamples(); ++i)
      worst = std::max({worst, std::abs(read.getSample(0, i) - sound.left[std::size_t(i)]),
                        std::abs(read.getSample(1, i) - sound.right[std::size_t(i)])});
    EXPECT_LE(worst, c.tolerance);
  }
  // Nothing but the files themselves is left behind.
  EXPECT_EQ(scratch.get().getNumberOfChildFiles(
                juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
            6);
  // No name starting with a dot may remain, so no temporary file made while writing survives
  // beside the six outputs.
  EXPECT_EQ(scratch.get().getNumberOfChildFiles(juce::File::findFiles, ".*"), 0);
}

// The float header carries the fmt extension size (sox warns without it) and a fact chunk
// with the frame count; the data start where the framework put them.
TEST(AudioFile, AFloatWavHeaderIsComplete) {
  testing::ScratchFolder scratch;
  // 1001 float stereo frames at 8 bytes each make 8008 data bytes, so the file is 104 + 8008 =
  // 8112 bytes. The RIFF size at offset 4 is that less 8, which is 8104.
  const Recording sound(1001);
  const auto file = scratch.child("float.wav");
  ASSERT_EQ(
      write(file.getFullPathName().toStdString(), sound, SampleFormat::float32, FileType::wav), "");
  const auto bytes = bytesOf(file);
  ASSERT_EQ(bytes.getSize(), 104u + 1001u * 8u);
  const auto* data = static_cast<const char*>(bytes.getData());
  const auto word = [data](std::size_t at) { return juce::ByteOrder::littleEndianInt(data + at); };
  EXPECT_EQ(juce::String(data + 58, 4), "fmt ");
  EXPECT_EQ(word(62), 18u);
  EXPECT_EQ(juce::ByteOrder::littleEndianShort(data + 66), 3); // IEEE float
  EXPECT_EQ(juce::ByteOrder::littleEndianShort(data + 82), 0); // no further extension
  EXPECT_EQ(juce::String(data + 84, 4), "fact");
  EXPECT_EQ(word(92), 1001u);
  EXPECT_EQ(juce::String(data + 96, 4), "data");
  EXPECT_EQ(word(100), 1001u * 8u);
  EXPECT_EQ(word(4), bytes.getSize() - 8u);
}

// A FIFO receives the same bytes as a file would, header lengths included, in one pass from
// front to back; a symbolic link leads to its target, and stays a link.
TEST(AudioFile, AFifoAndALinkReceiveWhatAFileWould) {
  testing::ScratchFolder scratch;
  const Recording sound;
  // A FIFO cannot be rewound, so every length field must be right the first time it is written;
  // matching a plain file's bytes proves that for each layout.
  for (const auto& [type, format, extension] :
       {std::tuple{FileType::wav, SampleFormat::pcm24, ".wav"},
        std::tuple{FileType::wav, SampleFormat::float32, ".wav"},
        std::tuple{FileType::flac, SampleFormat::pcm16, ".flac"}}) {
    SCOPED_TRACE(extension);
    const auto reference = scratch.child(juce::String("reference") + extension);
    ASSERT_EQ(write(reference.getFullPathName().toStdString(), sound, format, type), "");

    const auto fifo = scratch.child(juce::String("pipe") + extension);
    fifo.deleteFile();
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // The reader starts first because opening a FIFO for writing blocks until a reader has it
    // open. It reads until the writer closes, and get() below waits for that.
    auto received = std::async(std::launch::async, [&fifo] {
      juce::FileInputStream in(fifo);
      juce::MemoryBlock block;
      in.readIntoMemoryBlock(block);
      return block;
    });
    ASSERT_EQ(write(fifo.getFullPathName().toStdString(), sound, format, type), "");
    EXPECT_EQ(received.get(), bytesOf(reference));
    // The node must still be a FIFO afterwards: the writer wrote into it rather than replacing it
    // with a regular file.
    struct stat info {};
    ASSERT_EQ(::stat(fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));

    const auto target = scratch.child(juce::String("target") + extension);
    const auto link = scratch.child(juce::String("link") + extension);
    // The target starts with other content, so equal bytes afterwards prove the write went through
    // the link to it.
    ASSERT_TRUE(target.replaceWithText("old"));
    link.deleteFile();
    ASSERT_TRUE(target.createSymbolicLink(link, true));
    ASSERT_EQ(write(link.getFullPathName().toStdString(), sound, format, type), "");
    EXPECT_TRUE(link.isSymbolicLink());
    EXPECT_EQ(bytesOf(target), bytesOf(reference));
  }
}

// A write that fails leaves the file that was there.
TEST(AudioFile, AFailedWriteKeepsTheOldFile) {
  testing::ScratchFolder scratch;
  const auto file = scratch.child("keep.wav");
  ASSERT_TRUE(file.replaceWithText("previous take"));
  const Recording sound(100000);
  {
    // 100000 frames of 24-bit stereo need 600000 bytes, far past the 4096-byte limit, so the write
    // fails part way. The limit's scope closes before the old file is read back.
    const testing::ScopedFileSizeLimit limit(4096);
    EXPECT_NE(
        write(file.getFullPathName().toStdString(), sound, SampleFormat::pcm24, FileType::wav), "");
  }
  EXPECT_EQ(file.loadFileAsString(), "previous take");
  // One file only: nothing half-written remains beside the kept one.
  EXPECT_EQ(scratch.get().getNumberOfChildFiles(juce::File::findFiles, "*"), 1);
}

} // namespace
} // namespace norva::tools
