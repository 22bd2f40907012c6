#include "tools/render/SongRender.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace norva::tools::render {

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {

// Asks the kernel to back the reserved room of a rendering with huge pages: written 4 kB at a
// time, a long rendering otherwise takes a page fault for each, a few per cent of its CPU
// time on a virtual machine. Only advice; without it nothing changes but the faults.
void adviseHugePages([[maybe_unused]] const std::vector<float>& samples) {
#ifdef __linux__
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20; // 2 MiB on x86-64
  const auto begin = reinterpret_cast<std::uintptr_t>(samples.data());
  const auto end = begin + samples.capacity() * sizeof(float);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = end & ~(kHugePage - 1);
  if (last > first)
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace

RenderedAudio renderSong(piano::PianoProcessor& processor, const RenderSettings& settings,
                         const std::function<void(double)>& progress, double since) {
  auto& player = processor.getMidiPlayer();
  const auto song = player.getSong();
  const double length = song != nullptr ? song->lengthSeconds : 0.0;
  player.setLooping(false);
  player.setMetronome(false);
  player.setSpeed(1.0f);
  player.play();

  const int block = settings.blockSize;
  const double rate = settings.sampleRate;
  const auto maxTail = static_cast<std::size_t>(std::llround(settings.maxTailSeconds * rate));
  const auto maxTotal = static_cast<std::size_t>(std::llround(settings.maxSeconds * rate));
  const auto quietNeeded = static_cast<std::size_t>(std::llround(settings.quietSeconds * rate));
  const auto threshold = static_cast<float>(std::pow(10.0, settings.tailThresholdDb / 20.0));

  RenderedAudio audio;
  // Room for the song and its ring-out (up to a minute of it), so the vectors do not grow
  // for usual tails; reserving touches no memory, only what is rendered is used.
  const double tailRoom = std::min(settings.maxTailSeconds, 60.0);
  const auto expected = std::min(static_cast<std::size_t>((length + tailRoom) * rate), maxTotal) +
                        static_cast<std::size_t>(block);
  audio.left.reserve(expected);
  audio.right.reserve(expected);
  adviseHugePages(audio.left);
  adviseHugePages(audio.right);

  juce::AudioBuffer<float> buffer(2, block);
  juce::MidiBuffer hostMidi;
  bool songDone = false;
  std::size_t songSamples = 0, quiet = 0;
  while (true) {
    buffer.clear();
    hostMidi.clear();
    processor.processBlock(buffer, hostMidi);
    const float* left = buffer.getReadPointer(0);
    const float* right = buffer.getReadPointer(1);
    audio.left.insert(audio.left.end(), left, left + block);
    audio.right.insert(audio.right.end(), right, right + block);
    if (audio.left.size() == static_cast<std::size_t>(block))
      audio.firstBlockSeconds = wallSeconds() - since;

    if (audio.left.size() >= maxTotal) {
      // A song longer than the whole rendering may be (the caller checks its length first).
      audio.left.resize(maxTotal);
      audio.right.resize(maxTotal);
      if (!songDone)
        songSamples = maxTotal;
      break;
    }
    if (!songDone) {
      // The player stops by itself at the song's end (no looping).
      if (player.consumeFinished() || !player.isPlaying()) {
        songDone = true;
        songSamples = audio.left.size();
      } else if (length > 0.0) {
        progress(0.95 * player.getPositionSeconds() / length);
      }
      continue;
    }

    const std::size_t tail = audio.left.size() - songSamples;
    float peak = 0.0f;
    for (int i = 0; i < block; ++i)
      peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    quiet = peak < threshold ? quiet + static_cast<std::size_t>(block) : 0;
    if (settings.maxTailSeconds > 0.0)
      progress(0.95 + 0.05 * static_cast<double>(tail) / static_cast<double>(maxTail));
    if (quiet >= quietNeeded || tail >= maxTail) {
      // Never longer than the longest tail asked for.
      const std::size_t end = songSamples + std::min(tail, maxTail);
      audio.left.resize(end);
      audio.right.resize(end);
      break;
    }
  }
  audio.songSeconds = static_cast<double>(songSamples) / rate;
  return audio;
}

} // namespace norva::tools::render
