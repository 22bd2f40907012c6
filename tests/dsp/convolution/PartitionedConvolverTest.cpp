// The partitioned convolver against a plain direct convolution in double precision, for
// responses that end just before, on and just after every partition and stage boundary and
// for the call patterns of real hosts, on each transform the build has; and its audio side
// under the allocation guard.
#include "dsp/convolution/PartitionedConvolver.h"

#include "dsp/convolution/FftwRealFft.h"
#include "tests/dsp/convolution/ConvolutionCheck.h"
#include "tests/dsp/convolution/ReferenceFft.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace norva::dsp::convolution {
namespace {

using testing::kRandomCalls;
using testing::makeResponse;

struct Backend {
  const char* name;
  RealFftFactory factory;
};

std::vector<Backend> backends() {
  std::vector<Backend> all{{"Reference", &testing::ReferenceFft::make}};
#if NORVA_HAVE_FFTW
  all.push_back({"Fftw", &makeFftwRealFft});
#endif
  return all;
}

using Case = std::tuple<Backend, int, int>; // backend, response length, call pattern

class PartitionedConvolverAccuracy : public ::testing::TestWithParam<Case> {};

TEST_P(PartitionedConvolverAccuracy, MatchesDirectConvolution) {
  const auto& [backend, length, calls] = GetParam();
  std::size_t worst = 0;
  EXPECT_LT(testing::convolverError(backend.factory, length, calls, &worst), 1e-5)
      << "worst at sample " << worst;
}

// Head partitions are 64 (calls up to 64), 256 and 512; the lengths sit around one head, 16
// heads (where the second stage starts) and 128 heads (the third) of each, plus a 4.2 s room.
INSTANTIATE_TEST_SUITE_P(Table, PartitionedConvolverAccuracy,
                         ::testing::Combine(::testing::ValuesIn(backends()),
                                            ::testing::Values(1, 63, 64, 65, 255, 256, 257, 511,
                                                              512, 513, 1023, 1025, 4095, 4097,
                                                              8191, 8193, 32767, 32769, 65535,
                                                              65537, 201600),
                                            ::testing::Values(1, 37, 64, 256, 512, kRandomCalls)),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           return std::string(std::get<0>(row.param).name) + "_Length" +
                                  std::to_string(std::get<1>(row.param)) + "_" +
                                  testing::patternName(std::get<2>(row.param));
                         });

class PartitionedConvolverBackend : public ::testing::TestWithParam<Backend> {};

// A staggered convolver (half a cycle into its stages) convolves just the same.
TEST_P(PartitionedConvolverBackend, StaggeredMatchesDirectConvolution) {
  for (const int length : {1, 1025, 65537, 201600})
    for (const int calls : {64, kRandomCalls}) {
      std::size_t worst = 0;
      EXPECT_LT(testing::convolverError(GetParam().factory, length, calls, &worst, true), 1e-5)
          << "length " << length << ", " << testing::patternName(calls) << ", worst at " << worst;
    }
}

// A reset right in the middle of the sound clears everything (though it only forgets the
// history's spectra): what follows is the direct convolution of what follows alone.
TEST_P(PartitionedConvolverBackend, AResetForgetsAllThatCameBefore) {
  constexpr int length = 70000, sound = 5000, gap = 30000;
  const auto h = makeResponse(length);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> white(-0.5f, 0.5f);
  std::vector<float> x(static_cast<std::size_t>(sound + gap + sound + length), 0.0f);
  for (int i = 0; i < sound; ++i) {
    x[static_cast<std::size_t>(i)] = white(random);
    x[static_cast<std::size_t>(sound + gap + i)] = white(random);
  }
  auto after = x;
  std::fill_n(after.begin(), sound, 0.0f);
  const auto expected = testing::directConvolution(after, h);
  for (const int block : {1, 64, 200, 512}) {
    PartitionedConvolver convolver(GetParam().factory);
    convolver.load(h.data(), length, block);
    auto y = x;
    for (std::size_t at = 0, end = sound; at < y.size(); end = y.size()) {
      for (; at < end; at += static_cast<std::size_t>(block))
        convolver.process(y.data() + at, static_cast<int>(std::min<std::size_t>(block, end - at)));
      at = end;
      convolver.reset();
    }
    double peak = 0.0, error = 0.0;
    for (std::size_t i = sound; i < y.size(); ++i) {
      peak = std::max(peak, std::abs(expected[i]));
      error = std::max(error, std::abs(expected[i] - y[i]));
    }
    EXPECT_LT(error, 1e-5 * peak) << "block " << block;
  }
}

// Every transform size of every stage runs without allocating or locking, for the head
// sizes of several block sizes, with the response replaced between runs.
TEST_P(PartitionedConvolverBackend, ProcessesWithoutAllocating) {
  PartitionedConvolver convolver(GetParam().factory);
  for (const int block : {1, 48, 64, 192, 256, 512, 1024})
    for (const int length : {3000, 201600}) {
      const auto h = makeResponse(length);
      convolver.load(h.data(), length, block);
      std::vector<float> io(static_cast<std::size_t>(block));
      const int stages = convolver.stageCount();
      const int longest = convolver.stagePartition(stages - 1);
      int bad = 0;
      testing::AllocationGuard guard;
      for (int at = 0; at < 2 * longest + block; at += block) {
        std::fill(io.begin(), io.end(), (at / block) % 2 == 0 ? 0.25f : -0.25f);
        convolver.process(io.data(), block);
        bad += static_cast<int>(std::count_if(io.begin(), io.end(), [](float v) {
          return !std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL;
        }));
      }
      convolver.reset();
      convolver.process(io.data(), block);
      EXPECT_EQ(guard.violations(), 0) << "block " << block << ", length " << length;
      EXPECT_EQ(bad, 0) << "block " << block << ", length " << length;
    }
}

// The stages follow the block size: 16 head partitions of the block rounded up to a power of
// two within 64 .. 512, then 14 partitions eight times longer each, the last taking the rest.
TEST(PartitionedConvolver, StagesGrowFromTheHead) {
  const auto h = makeResponse(201600);
  struct Expected {
    int block;
    std::vector<int> partitions;
    std::vector<int> counts;
  };
  for (const auto& [block, partitions, counts] :
       {Expected{1, {64, 512, 4096, 32768}, {16, 14, 14, 5}},
        Expected{256, {256, 2048, 16384}, {16, 14, 11}},
        Expected{200, {256, 2048, 16384}, {16, 14, 11}},
        Expected{4096, {512, 4096, 32768}, {16, 14, 5}}}) {
    PartitionedConvolver convolver(&testing::ReferenceFft::make);
    convolver.load(h.data(), static_cast<int>(h.size()), block);
    ASSERT_EQ(convolver.stageCount(), static_cast<int>(partitions.size())) << "block " << block;
    for (int s = 0; s < convolver.stageCount(); ++s) {
      EXPECT_EQ(convolver.stagePartition(s), partitions[static_cast<std::size_t>(s)]);
      EXPECT_EQ(convolver.stagePartitions(s), counts[static_cast<std::size_t>(s)]);
    }
  }
}

// Without a response the output is silence; prepare keeps the response for a new block size.
TEST(PartitionedConvolver, PrepareKeepsTheResponse) {
  PartitionedConvolver convolver(&testing::ReferenceFft::make);
  std::vector<float> io{1.0f, 2.0f, 3.0f};
  convolver.process(io.data(), 3);
  EXPECT_EQ(io, (std::vector<float>{0.0f, 0.0f, 0.0f}));

  const std::vector<float> h{0.5f, 0.25f};
  convolver.load(h.data(), 2, 64);
  convolver.prepare(512);
  EXPECT_EQ(convolver.stagePartition(0), 512);
  io = {1.0f, 0.0f, 0.0f};
  convolver.process(io.data(), 3);
  EXPECT_NEAR(io[0], 0.5f, 1e-7f);
  EXPECT_NEAR(io[1], 0.25f, 1e-7f);
  EXPECT_NEAR(io[2], 0.0f, 1e-7f);
}

INSTANTIATE_TEST_SUITE_P(Backends, PartitionedConvolverBackend, ::testing::ValuesIn(backends()),
                         [](const ::testing::TestParamInfo<Backend>& row) {
                           return std::string(row.param.name);
                         });

} // namespace
} // namespace norva::dsp::convolution
