// Convolution of one channel with a long response, without added latency: the response is
// cut into partitions that grow with their distance from its start, each group of equal
// partitions convolved in the frequency domain when enough input for it has arrived.
#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/convolution/RealFft.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace norva::dsp::convolution {

// Stage 0 holds up to 16 partitions of the head size (the block size rounded up to a power of
// two, 64 to 512) and is convolved on every call, also for a block filled only in part, so the
// output of a sample leaves in the same call. Every later stage has partitions 8 times those
// of the stage before and starts two of its partitions into the response, so the sum for a
// completed input block is due only one block later: its work (the forward transform when the
// block completes, the multiply-adds spread over the head blocks that follow, the inverse
// transform on the last of them) is spread instead of falling on one call. The last stage takes
// the rest of the response. Spectra are split real and imaginary arrays padded to 8 lanes; the
// multiply-adds run over them without branches. Everything is allocated by load and prepare
// (message thread or while audio is stopped); process never allocates, locks or waits.
class PartitionedConvolver {
public:
  // Stage 0's partitions are at least and at most this long, samples.
  static constexpr int kMinimumHead = 64;
  static constexpr int kMaximumHead = 512;
  // Each stage's partitions are this many times those of the stage before.
  static constexpr int kGrowth = 8;
  // Partitions grow no further than this, samples (transforms of twice this size).
  static constexpr int kLargestPartition = 32768;

  // A convolver whose transforms come from `factory`. A staggered one runs its cycle half a
  // cycle apart from an unstaggered one, so that two channels never do the transforms of their
  // largest partitions in the same call.
  explicit PartitionedConvolver(RealFftFactory factory, bool staggered = false) noexcept;
  ~PartitionedConvolver();
  PartitionedConvolver(const PartitionedConvolver&) = delete;
  PartitionedConvolver& operator=(const PartitionedConvolver&) = delete;

  // Message thread: keeps a copy of `length` samples of `response` and builds the partitions
  // for calls of at most `maximumBlock` samples; the state starts cleared. Throws
  // std::bad_alloc (the convolver is left without a response then).
  void load(const float* response, int length, int maximumBlock);
  // While audio is stopped: rebuilds the partitions of the response held for another block
  // size and clears the state.
  void prepare(int maximumBlock);
  // Clears the input history and the output still due: as freshly loaded. After silent input
  // as long as the response, nothing but rounding is still due, and a reset loses nothing.
  void reset() noexcept;
  // Convolves `count` samples in place (any count: longer calls run in pieces of the head
  // size). Without a response the output is silence.
  void process(float* io, int count) noexcept;

  // Samples of the response held.
  int responseLength() const noexcept { return static_cast<int>(response_.size()); }
  // Number of stages (0 without a response).
  int stageCount() const noexcept { return static_cast<int>(stages_.size()); }
  // Partition length of a stage, samples (its transforms are twice as long).
  int stagePartition(int stage) const noexcept;
  // Partitions of a stage.
  int stagePartitions(int stage) const noexcept;

private:
  struct Stage;

  void build(int maximumBlock);
  void processPiece(float* io, int count) noexcept;
  void completeHeadBlock() noexcept;
  void advanceStage(Stage& stage) noexcept;

  RealFftFactory factory_;
  bool staggered_;
  std::vector<float> response_;
  std::vector<std::unique_ptr<Stage>> stages_;
  int head_ = 0;     // stage 0's partition length
  int cycle_ = 1;    // the longest partition: every stage's blocks end together at its multiples
  int position_ = 0; // samples into the current cycle
  int start_ = 0;    // position_ after a reset: 0, or half the cycle when staggered
};

} // namespace norva::dsp::convolution
