#include "dsp/convolution/PartitionedConvolver.h"

#include "dsp/Simd.h"

#include <algorithm>
#include <cstddef>

namespace norva::dsp::convolution {
namespace {

// Up to this many products are summed per pass over the bins: the sums stay in registers
// while the spectra stream past, instead of a load and a store of the sum per product.
constexpr int kTermsPerPass = 8;

// The spectra of one pass: `terms` pairs of input and response spectra.
struct Terms {
  int terms = 0;
  const float* xRe[kTermsPerPass];
  const float* xIm[kTermsPerPass];
  const float* hRe[kTermsPerPass];
  const float* hIm[kTermsPerPass];
};

// out = base + x_0 h_0 + x_1 h_1 + ..., bin by bin for bins [first, last) (multiples of 8),
// the products added one after the other in the order of the terms, each as
// re + xRe hRe - xIm hIm and im + xRe hIm + xIm hRe (base may be out). Four groups of 8 bins
// at a time keep four independent chains of multiply-adds in flight.
NORVA_HOT_KERNEL void multiplyAdd(const Terms& t, const float* baseRe, const float* baseIm,
                                  float* outRe, float* outIm, std::size_t first,
                                  std::size_t last) noexcept {
  constexpr std::size_t kGroups = 4;
  std::size_t k = first;
  for (; k + kGroups * kLanes <= last; k += kGroups * kLanes) {
    Float8 re[kGroups], im[kGroups];
    for (std::size_t g = 0; g < kGroups; ++g) {
      re[g] = load8(baseRe + k + g * kLanes);
      im[g] = load8(baseIm + k + g * kLanes);
    }
    for (int j = 0; j < t.terms; ++j)
      for (std::size_t g = 0; g < kGroups; ++g) {
        const std::size_t b = k + g * kLanes;
        const Float8 xr = load8(t.xRe[j] + b), xi = load8(t.xIm[j] + b);
        const Float8 hr = load8(t.hRe[j] + b), hi = load8(t.hIm[j] + b);
        re[g] = re[g] + xr * hr - xi * hi;
        im[g] = im[g] + xr * hi + xi * hr;
      }
    for (std::size_t g = 0; g < kGroups; ++g) {
      store8(outRe + k + g * kLanes, re[g]);
      store8(outIm + k + g * kLanes, im[g]);
    }
  }
  for (; k < last; k += kLanes) {
    Float8 re = load8(baseRe + k), im = load8(baseIm + k);
    for (int j = 0; j < t.terms; ++j) {
      const Float8 xr = load8(t.xRe[j] + k), xi = load8(t.xIm[j] + k);
      const Float8 hr = load8(t.hRe[j] + k), hi = load8(t.hIm[j] + k);
      re = re + xr * hr - xi * hi;
      im = im + xr * hi + xi * hr;
    }
    store8(outRe + k, re);
    store8(outIm + k, im);
  }
}

int nextPowerOfTwo(int value) {
  int p = 1;
  while (p < value)
    p *= 2;
  return p;
}

} // namespace

// One group of equal partitions, convolved by overlap-save with transforms of twice their
// length. The window holds the previous input block and the current one (zeros where it is
// not filled yet); the history holds the spectra of the latest completed windows. A later
// stage plays one block of output while it computes the next.
struct PartitionedConvolver::Stage {
  int block = 0;          // partition length, samples
  int partitions = 0;     // partitions of the response in this stage
  std::size_t stride = 0; // bins per spectrum, padded to 8
  std::unique_ptr<RealFft> fft;
  AlignedBuffer<float> window;     // 2 block
  AlignedBuffer<float> time;       // 2 block: the inverse transform
  AlignedBuffer<float> responseRe; // partitions x stride, scaled by 1 / (2 block)
  AlignedBuffer<float> responseIm;
  AlignedBuffer<float> historyRe; // partitions x stride: window spectra, a ring
  AlignedBuffer<float> historyIm;
  int newest = 0;                  // ring slot of the latest window spectrum
  int filled = 0;                  // window spectra held since the last clear
  AlignedBuffer<float> spectrumRe; // stride: the current window's spectrum
  AlignedBuffer<float> spectrumIm;
  AlignedBuffer<float> sumRe; // stride: sum of the products
  AlignedBuffer<float> sumIm;
  AlignedBuffer<float> olderRe; // stage 0: the completed windows' share of the next block
  AlignedBuffer<float> olderIm;
  AlignedBuffer<float> output; // later stages: the block of output being played out
  AlignedBuffer<float> next;   // later stages: the block of output being computed

  const float* partitionRe(int k) const noexcept { return responseRe.data() + k * stride; }
  const float* partitionIm(int k) const noexcept { return responseIm.data() + k * stride; }
  // Makes room for a new window spectrum at historyReAt(0).
  void advanceHistory() noexcept {
    newest = (newest + 1) % partitions;
    filled = std::min(filled + 1, partitions);
  }
  // The window spectrum `age` blocks older than the newest.
  float* historyReAt(int age) noexcept {
    return historyRe.data() + ((newest - age + partitions) % partitions) * stride;
  }
  float* historyImAt(int age) noexcept {
    return historyIm.data() + ((newest - age + partitions) % partitions) * stride;
  }

  // Empties the stage; the history only by forgetting its spectra (the largest buffers are not
  // touched, so a reset costs little).
  void clear() noexcept {
    window.clear();
    filled = 0;
    olderRe.clear();
    olderIm.clear();
    output.clear();
    next.clear();
    sumRe.clear();
    sumIm.clear();
    newest = 0;
  }

  // Adds partitions 0 .. partitions - 1 times the history (partition k meets the window
  // k + lag blocks older than the newest) to out, for bins [firstBin, lastBin) (multiples of
  // 8), skipping partitions below `from`. Spectra not yet filled since the last clear count
  // as zero and are skipped. Each bin's products are added in partition order, whichever
  // bins a call covers.
  void addProducts(int from, int lag, float* outRe, float* outIm, std::size_t firstBin,
                   std::size_t lastBin) noexcept {
    const int last = std::min(partitions, filled - lag);
    Terms terms;
    for (int k = from; k < last; k += kTermsPerPass) {
      terms.terms = std::min(kTermsPerPass, last - k);
      for (int j = 0; j < terms.terms; ++j) {
        terms.xRe[j] = historyReAt(k + j + lag);
        terms.xIm[j] = historyImAt(k + j + lag);
        terms.hRe[j] = partitionRe(k + j);
        terms.hIm[j] = partitionIm(k + j);
      }
      multiplyAdd(terms, outRe, outIm, outRe, outIm, firstBin, lastBin);
    }
  }
};

PartitionedConvolver::PartitionedConvolver(RealFftFactory factory, bool staggered) noexcept
    : factory_(factory), staggered_(staggered) {}

PartitionedConvolver::~PartitionedConvolver() = default;

int PartitionedConvolver::stagePartition(int stage) const noexcept {
  return stages_[static_cast<std::size_t>(stage)]->block;
}

int PartitionedConvolver::stagePartitions(int stage) const noexcept {
  return stages_[static_cast<std::size_t>(stage)]->partitions;
}

void PartitionedConvolver::load(const float* response, int length, int maximumBlock) {
  stages_.clear();
  try {
    response_.assign(response, response + std::max(length, 0));
    build(maximumBlock);
  } catch (...) {
    response_.clear();
    throw;
  }
}

void PartitionedConvolver::prepare(int maximumBlock) {
  stages_.clear();
  build(maximumBlock);
}

void PartitionedConvolver::build(int maximumBlock) {
  head_ = std::clamp(nextPowerOfTwo(std::max(maximumBlock, 1)), kMinimumHead, kMaximumHead);
  cycle_ = head_;
  start_ = position_ = 0;
  const int length = static_cast<int>(response_.size());
  if (length == 0)
    return;
  std::vector<std::unique_ptr<Stage>> built;
  std::vector<float> segment;
  // Stage 0 covers [0, 2 kGrowth head); a later stage of partition b covers [2 b, 2 kGrowth b),
  // the last one (when the next would exceed kLargestPartition) everything left.
  int start = 0;
  for (int block = head_; start < length; block *= kGrowth) {
    const bool last = block * kGrowth > kLargestPartition;
    const int end = last ? length : std::min(length, 2 * kGrowth * block);
    auto stage = std::make_unique<Stage>();
    stage->block = block;
    stage->partitions = (end - start + block - 1) / block;
    stage->stride = padToLanes(static_cast<std::size_t>(block + 1));
    stage->fft = factory_(2 * block);
    const auto twice = static_cast<std::size_t>(2 * block);
    const auto spectra = static_cast<std::size_t>(stage->partitions) * stage->stride;
    stage->window.allocate(twice);
    stage->time.allocate(twice);
    stage->responseRe.allocate(spectra);
    stage->responseIm.allocate(spectra);
    stage->historyRe.allocate(spectra);
    stage->historyIm.allocate(spectra);
    for (auto* buffer : {&stage->spectrumRe, &stage->spectrumIm, &stage->sumRe, &stage->sumIm,
                         &stage->olderRe, &stage->olderIm})
      buffer->allocate(stage->stride);
    stage->output.allocate(static_cast<std::size_t>(block));
    stage->next.allocate(static_cast<std::size_t>(block));

    // Each partition zero-padded to the transform size; the inverse transform's factor
    // 2 block is taken out here (a power of two: exact).
    segment.assign(twice, 0.0f);
    const float scale = 1.0f / static_cast<float>(twice);
    for (int k = 0; k < stage->partitions; ++k) {
      const int from = start + k * block;
      const int count = std::min(block, length - from);
      std::fill(segment.begin(), segment.end(), 0.0f);
      for (int i = 0; i < count; ++i)
        segment[static_cast<std::size_t>(i)] =
            response_[static_cast<std::size_t>(from + i)] * scale;
      stage->fft->forward(segment.data(), stage->responseRe.data() + k * stage->stride,
                          stage->responseIm.data() + k * stage->stride);
    }
    cycle_ = block;
    start = end;
    built.push_back(std::move(stage));
    if (last)
      break;
  }
  stages_ = std::move(built);
  // Starting half a cycle in is as good as starting at 0 after silence: every stage's window
  // and history are empty.
  start_ = staggered_ && cycle_ > head_ ? cycle_ / 2 : 0;
  position_ = start_;
}

void PartitionedConvolver::reset() noexcept {
  for (auto& stage : stages_)
    stage->clear();
  position_ = start_;
}

void PartitionedConvolver::process(float* io, int count) noexcept {
  if (stages_.empty()) {
    std::fill_n(io, std::max(count, 0), 0.0f);
    return;
  }
  while (count > 0) {
    // A piece never crosses the end of a head block, and so never any stage's block end.
    const int piece = std::min(count, head_ - (position_ & (head_ - 1)));
    processPiece(io, piece);
    io += piece;
    count -= piece;
  }
}

void PartitionedConvolver::processPiece(float* io, int count) noexcept {
  // The input joins every stage's window.
  for (auto& stage : stages_) {
    const int fill = position_ & (stage->block - 1);
    std::copy_n(io, count, stage->window.data() + stage->block + fill);
  }

  // Stage 0: the window as filled so far times the first partition, plus what the completed
  // windows give this block.
  Stage& head = *stages_.front();
  const int fill = position_ & (head_ - 1);
  head.fft->forward(head.window.data(), head.spectrumRe.data(), head.spectrumIm.data());
  Terms first;
  first.terms = 1;
  first.xRe[0] = head.spectrumRe.data();
  first.xIm[0] = head.spectrumIm.data();
  first.hRe[0] = head.partitionRe(0);
  first.hIm[0] = head.partitionIm(0);
  multiplyAdd(first, head.olderRe.data(), head.olderIm.data(), head.sumRe.data(), head.sumIm.data(),
              0, head.stride);
  head.fft->inverse(head.sumRe.data(), head.sumIm.data(), head.time.data());
  std::copy_n(head.time.data() + head_ + fill, count, io);

  // Later stages: their block of output computed when their last input block completed.
  for (std::size_t s = 1; s < stages_.size(); ++s) {
    Stage& stage = *stages_[s];
    const float* output = stage.output.data() + (position_ & (stage.block - 1));
    for (int i = 0; i < count; ++i)
      io[i] += output[i];
  }

  position_ = (position_ + count) & (cycle_ - 1);
  if ((position_ & (head_ - 1)) != 0)
    return;
  completeHeadBlock();
  for (std::size_t s = 1; s < stages_.size(); ++s)
    advanceStage(*stages_[s]);
}

void PartitionedConvolver::completeHeadBlock() noexcept {
  // The last call transformed the full window already.
  Stage& head = *stages_.front();
  head.advanceHistory();
  std::copy_n(head.spectrumRe.data(), head.stride, head.historyReAt(0));
  std::copy_n(head.spectrumIm.data(), head.stride, head.historyImAt(0));
  const auto block = static_cast<std::size_t>(head_);
  std::copy_n(head.window.data() + block, block, head.window.data());
  std::fill_n(head.window.data() + block, block, 0.0f);
  // The next block's window will be the newest then: partition k meets the window k blocks
  // older, the one k - 1 older than the newest now.
  std::fill_n(head.olderRe.data(), head.stride, 0.0f);
  std::fill_n(head.olderIm.data(), head.stride, 0.0f);
  head.addProducts(1, -1, head.olderRe.data(), head.olderIm.data(), 0, head.stride);
}

void PartitionedConvolver::advanceStage(Stage& stage) noexcept {
  // Head blocks into this stage's block: 0 when one has just completed. The sum for the
  // completed block is due when the next one completes: the transform now, the products over
  // the head blocks between, the inverse transform on the last of them.
  const int steps = stage.block / head_;
  const int step = (position_ & (stage.block - 1)) / head_;
  const auto block = static_cast<std::size_t>(stage.block);
  if (step == 0) {
    std::swap(stage.output, stage.next);
    stage.fft->forward(stage.window.data(), stage.spectrumRe.data(), stage.spectrumIm.data());
    stage.advanceHistory();
    std::copy_n(stage.spectrumRe.data(), stage.stride, stage.historyReAt(0));
    std::copy_n(stage.spectrumIm.data(), stage.stride, stage.historyImAt(0));
    std::copy_n(stage.window.data() + block, block, stage.window.data());
    std::fill_n(stage.window.data() + block, block, 0.0f);
    std::fill_n(stage.sumRe.data(), stage.stride, 0.0f);
    std::fill_n(stage.sumIm.data(), stage.stride, 0.0f);
    return;
  }
  if (step < steps - 1) {
    // The head blocks between share the bins, every partition's products for their bins at
    // once (the history holds still until the next block completes).
    const auto share = static_cast<std::size_t>(steps - 2);
    const std::size_t groups = stage.stride / kLanes;
    const auto part = static_cast<std::size_t>(step - 1);
    stage.addProducts(0, 0, stage.sumRe.data(), stage.sumIm.data(), part * groups / share * kLanes,
                      (part + 1) * groups / share * kLanes);
    return;
  }
  stage.fft->inverse(stage.sumRe.data(), stage.sumIm.data(), stage.time.data());
  std::copy_n(stage.time.data() + block, block, stage.next.data());
}

} // namespace norva::dsp::convolution
