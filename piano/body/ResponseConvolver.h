// A stereo convolver whose impulse response is replaced from the message thread while the
// audio thread keeps running, built on two zero-latency partitioned convolvers.
#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/convolution/RealFft.h"
#include "piano/body/BodyFft.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>

namespace norva::piano {

// Each new response gets a convolver of its own, built and fully loaded on the message
// thread, then handed to the audio thread through a single wait-free slot (a newer response
// replaces one not yet taken, so nothing piles up). The audio thread switches to it at once
// when nothing of the old response sounds (none, or silence since as long as it rings; after a
// prepare or a reset), else over a 50 ms linear cross-fade, and hands the old convolver
// back through a second slot to be freed on the message thread. The audio side never
// allocates, frees, locks or waits. Once the input has been silent for as long as the
// response, the output is silent too: the convolvers are cleared, and the convolution is
// skipped until sound comes again (an idle instrument costs next to nothing). No thread of its
// own: everything is built by the calls of the message thread.
class ResponseConvolver {
public:
  // A convolver whose transforms come from `factory` (by default the build's own choice).
  explicit ResponseConvolver(dsp::convolution::RealFftFactory factory = bodyFftFactory());
  ~ResponseConvolver();
  ResponseConvolver(const ResponseConvolver&) = delete;
  ResponseConvolver& operator=(const ResponseConvolver&) = delete;

  // While audio is stopped: sizes the cross-fade scratch for two channels and the block size.
  // With keepResponse the response held (playing or waiting) is re-prepared for the new
  // settings; otherwise it is dropped and the convolver passes its input unchanged until the
  // next load.
  void prepare(double sampleRate, int maximumBlockSize, bool keepResponse);
  // Message thread: builds a convolver for a two-channel response at the prepared rate (used
  // as it is: no trimming, no normalisation; a one-channel response serves both sides) and
  // hands it to the audio thread. Does nothing before prepare.
  void load(juce::AudioBuffer<float>&& response);
  // Message thread: frees a convolver the audio thread has finished with.
  void collectRetired();
  // Any thread: whether the latest loaded response is the one being played, or will be from
  // the next block on without a cross-fade (false before the first load after a prepare that
  // dropped the response).
  bool isInPlace() const noexcept;

  // Audio thread: clears the convolution state; a running cross-fade ends at once.
  void reset() noexcept;
  // Audio thread: convolves `count` samples (at most the prepared block size) of the pair in
  // place, after taking a waiting response.
  void process(float* left, float* right, int count) noexcept;
  // Audio thread: whether `count` samples of silence would come out as silence and change
  // nothing but the quiet count: no response waits to be taken, none fades, and the silence
  // has outlasted the response (or none is playing).
  bool isQuiet() const noexcept;
  // Audio thread: passes `count` samples of silence when isQuiet, without convolving them.
  void passQuiet(int count) noexcept;
  // Audio thread: whether the last block was skipped as silence.
  bool isResting() const noexcept { return resting; }

private:
  struct Loaded;

  void takeWaiting() noexcept;
  void retirePrevious() noexcept;
  void finishFade() noexcept;
  static void run(Loaded& loaded, float* left, float* right, int count) noexcept;
  bool restsOnSilence(float* left, float* right, int count) noexcept;

  const dsp::convolution::RealFftFactory factory;
  double sampleRate = 0.0;
  int maximumBlock = 0;
  int fadeLength = 1;
  std::uint32_t lastGeneration = 0; // message side: generation of the latest load

  std::atomic<Loaded*> waiting{nullptr};           // built, not yet taken by the audio thread
  std::atomic<Loaded*> retired{nullptr};           // given back by the audio thread, to be freed
  std::atomic<std::uint32_t> requested{0};         // generation of the latest load
  std::atomic<std::uint32_t> waitingGeneration{0}; // generation of the latest hand-over
  std::atomic<std::uint32_t> settled{0}; // generation playing alone (no fade), 0 when none
  std::atomic<bool> playing{false};      // the audio side has a response

  // Audio side.
  Loaded* current = nullptr;
  Loaded* previous = nullptr; // fading out, or faded and waiting for the retired slot
  bool fading = false;
  int fadePosition = 0;
  std::int64_t quietSamples = 0; // input samples since the last one above the silence level
  bool resting = false;
  dsp::AlignedBuffer<float> fadingOut; // the block through the fading-out convolver
};

} // namespace norva::piano
