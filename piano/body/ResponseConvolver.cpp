#include "piano/body/ResponseConvolver.h"

#include "dsp/convolution/PartitionedConvolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace norva::piano {
namespace {

// Length of the cross-fade from an old response to a new one, s.
constexpr double kFadeSeconds = 0.05;
// Two channels: left and right.
constexpr int kChannels = 2;
// Input below this magnitude counts as silence (-180 dBFS, far below any audible tail).
constexpr float kSilence = 1e-9f;
// Quiet count of a convolver whose state was just cleared: silent however long its response.
constexpr std::int64_t kCleared = std::numeric_limits<std::int64_t>::max() / 2;

int paddedToEight(int count) {
  return (count + 7) / 8 * 8;
}

} // namespace

// A convolver per channel with its response loaded, and the generation of that response.
struct ResponseConvolver::Loaded {
  // The right channel runs staggered: the two never transform their largest partitions in the
  // same block.
  explicit Loaded(dsp::convolution::RealFftFactory factory) : left(factory), right(factory, true) {}
  dsp::convolution::PartitionedConvolver left;
  dsp::convolution::PartitionedConvolver right;
  std::uint32_t generation = 0;
  // Input samples of silence after which the output is silent as well: the response's length.
  // The convolvers still hold the rounding of what they convolved; they are cleared when the
  // rest begins, so sound after the rest starts clean.
  std::int64_t ringSamples = 0;
  bool cleared = true; // nothing convolved since the last clear

  void prepare(int maximumBlock) {
    left.prepare(maximumBlock);
    right.prepare(maximumBlock);
    cleared = true;
  }

  void clear() noexcept {
    if (cleared)
      return;
    left.reset();
    right.reset();
    cleared = true;
  }
};

ResponseConvolver::ResponseConvolver(dsp::convolution::RealFftFactory fftFactory)
    : factory(fftFactory) {}

ResponseConvolver::~ResponseConvolver() {
  delete waiting.exchange(nullptr);
  delete retired.exchange(nullptr);
  delete current;
  delete previous;
}

void ResponseConvolver::prepare(double newSampleRate, int maximumBlockSize, bool keepResponse) {
  sampleRate = newSampleRate;
  maximumBlock = std::max(maximumBlockSize, 1);
  fadeLength = std::max(1, static_cast<int>(std::lround(kFadeSeconds * newSampleRate)));
  const auto scratch = static_cast<std::size_t>(kChannels * paddedToEight(maximumBlock));
  fadingOut.allocate(scratch);

  collectRetired();
  delete previous;
  previous = nullptr;
  fading = false;
  fadePosition = 0;
  quietSamples = kCleared;
  resting = false;
  Loaded* held = waiting.exchange(nullptr);
  if (keepResponse) {
    for (Loaded* loaded : {current, held})
      if (loaded != nullptr)
        loaded->prepare(maximumBlock);
    waiting.store(held);
    settled.store(current != nullptr ? current->generation : 0);
  } else {
    delete held;
    delete current;
    current = nullptr;
    waitingGeneration.store(0);
    settled.store(0);
  }
  playing.store(current != nullptr);
}

void ResponseConvolver::load(juce::AudioBuffer<float>&& response) {
  collectRetired();
  if (!(sampleRate > 0.0))
    return;
  auto loaded = std::make_unique<Loaded>(factory);
  const int length = response.getNumSamples();
  const int channels = response.getNumChannels();
  if (channels > 0) {
    loaded->left.load(response.getReadPointer(0), length, maximumBlock);
    loaded->right.load(response.getReadPointer(std::min(1, channels - 1)), length, maximumBlock);
  }
  loaded->ringSamples = length;
  loaded->generation = ++lastGeneration;
  if (lastGeneration == 0) // 0 means "none": skip it when the counter wraps
    loaded->generation = ++lastGeneration;

  const std::uint32_t generation = loaded->generation;
  delete waiting.exchange(loaded.release(), std::memory_order_acq_rel);
  waitingGeneration.store(generation, std::memory_order_release);
  requested.store(generation, std::memory_order_release);
}

void ResponseConvolver::collectRetired() {
  delete retired.exchange(nullptr, std::memory_order_acq_rel);
}

bool ResponseConvolver::isInPlace() const noexcept {
  const std::uint32_t wanted = requested.load(std::memory_order_acquire);
  if (wanted == 0)
    return false;
  if (settled.load(std::memory_order_acquire) == wanted)
    return true;
  return !playing.load(std::memory_order_acquire) &&
         waitingGeneration.load(std::memory_order_acquire) == wanted;
}

void ResponseConvolver::reset() noexcept {
  if (current != nullptr) {
    current->cleared = false;
    current->clear();
  }
  if (fading)
    finishFade();
  quietSamples = kCleared;
  resting = false;
}

bool ResponseConvolver::restsOnSilence(float* left, float* right, int count) noexcept {
  float peak = 0.0f;
  for (int i = 0; i < count; ++i)
    peak = std::max(peak, std::max(std::abs(left[i]), std::abs(right[i])));
  if (peak >= kSilence) {
    quietSamples = 0;
    resting = false;
    return false;
  }
  // Everything louder has left the convolver once the quiet has lasted as long as the response:
  // from then on its output is silence but for rounding, and its state is cleared.
  resting = !fading && quietSamples >= current->ringSamples;
  quietSamples = std::min(quietSamples + count, current->ringSamples);
  if (resting) {
    current->clear();
    std::fill_n(left, count, 0.0f);
    std::fill_n(right, count, 0.0f);
  }
  return resting;
}

bool ResponseConvolver::isQuiet() const noexcept {
  if (previous == nullptr && waiting.load(std::memory_order_acquire) != nullptr)
    return false;
  return current == nullptr || (!fading && quietSamples >= current->ringSamples);
}

void ResponseConvolver::passQuiet(int count) noexcept {
  if (previous != nullptr && !fading)
    retirePrevious(); // as process would: the retired slot may have been taken until now
  if (current == nullptr || count < 1)
    return;
  quietSamples = std::min(quietSamples + std::min(count, maximumBlock), current->ringSamples);
  resting = true;
  current->clear();
}

void ResponseConvolver::takeWaiting() noexcept {
  Loaded* next = waiting.exchange(nullptr, std::memory_order_acq_rel);
  if (next == nullptr)
    return;
  // Nothing of the old response sounds any more (or there is none): the new one takes over at
  // once, so what follows does not depend on which response came before.
  if (current == nullptr || quietSamples >= current->ringSamples) {
    previous = current;
    current = next;
    quietSamples = kCleared;
    settled.store(next->generation, std::memory_order_release);
    playing.store(true, std::memory_order_release);
    if (previous != nullptr)
      retirePrevious(); // when the retired slot is still taken, the next block tries again
    return;
  }
  previous = current;
  current = next;
  fading = true;
  fadePosition = 0;
}

void ResponseConvolver::retirePrevious() noexcept {
  Loaded* expected = nullptr;
  if (retired.compare_exchange_strong(expected, previous, std::memory_order_acq_rel))
    previous = nullptr;
}

void ResponseConvolver::finishFade() noexcept {
  fading = false;
  settled.store(current->generation, std::memory_order_release);
  retirePrevious();
}

void ResponseConvolver::run(Loaded& loaded, float* left, float* right, int count) noexcept {
  loaded.cleared = false;
  loaded.left.process(left, count);
  loaded.right.process(right, count);
}

void ResponseConvolver::process(float* left, float* right, int count) noexcept {
  if (count < 1)
    return;
  count = std::min(count, maximumBlock);
  if (previous == nullptr)
    takeWaiting();
  else if (!fading)
    retirePrevious(); // faded out earlier, the retired slot was still taken
  if (current == nullptr)
    return;
  if (restsOnSilence(left, right, count))
    return;
  if (!fading) {
    run(*current, left, right, count);
    return;
  }

  const auto stride = static_cast<std::size_t>(paddedToEight(maximumBlock));
  float* oldLeft = fadingOut.data();
  float* oldRight = fadingOut.data() + stride;
  std::copy_n(left, count, oldLeft);
  std::copy_n(right, count, oldRight);
  run(*previous, oldLeft, oldRight, count);
  run(*current, left, right, count);
  const float step = 1.0f / static_cast<float>(fadeLength);
  for (int i = 0; i < count; ++i) {
    const float share = std::min(1.0f, static_cast<float>(fadePosition + i + 1) * step);
    left[i] = oldLeft[i] + share * (left[i] - oldLeft[i]);
    right[i] = oldRight[i] + share * (right[i] - oldRight[i]);
  }
  fadePosition += count;
  if (fadePosition >= fadeLength)
    finishFade();
}

} // namespace norva::piano
