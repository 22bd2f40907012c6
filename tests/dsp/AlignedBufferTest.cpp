// Aligned storage: zeroed buffers of every size (small ones on the heap, large ones mapped with
// their pages in memory), and blocks carved into buffers that keep to their own bytes.
#include "dsp/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>

using norva::dsp::AlignedBlock;
using norva::dsp::AlignedBuffer;

namespace {

bool aligned(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p) % norva::dsp::kAlignment == 0;
}

} // namespace

// Sizes on both sides of the size from which storage is mapped, allocated again over a buffer
// that was written (the new storage must not show the old values).
TEST(AlignedBuffer, AllocatesZeroedAlignedStorageOfAnySize) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{1000}, std::size_t{16383},
                                  std::size_t{16384}, std::size_t{300001}}) {
    SCOPED_TRACE(count);
    AlignedBuffer<float> buffer;
    for (int round = 0; round < 2; ++round) {
      buffer.allocate(count);
      ASSERT_EQ(buffer.size(), count);
      ASSERT_TRUE(aligned(buffer.data()));
      std::size_t nonzero = 0;
      for (std::size_t i = 0; i < count; ++i)
        nonzero += buffer[i] != 0.0f ? 1 : 0;
      EXPECT_EQ(nonzero, 0u);
      std::fill_n(buffer.data(), count, 1.5f);
    }
  }
  AlignedBuffer<std::complex<double>> complex;
  complex.allocate(5000);
  EXPECT_EQ(complex[4999], std::complex<double>(0.0));
}

// Buffers carved from a block start on cache lines, one after the other, and each keeps to its
// own bytes; a zeroed block is zero throughout.
TEST(AlignedBlock, CarvesAlignedBuffersThatDoNotOverlap) {
  for (const bool zeroed : {false, true}) {
    SCOPED_TRACE(zeroed);
    AlignedBlock block;
    const std::size_t bytes = AlignedBlock::bytesFor<float>(3) +
                              AlignedBlock::bytesFor<double>(20000) +
                              AlignedBlock::bytesFor<std::uint8_t>(65);
    EXPECT_EQ(AlignedBlock::bytesFor<float>(3), 64u);
    EXPECT_EQ(AlignedBlock::bytesFor<std::uint8_t>(65), 128u);
    if (zeroed)
      block.allocateZeroed(bytes);
    else
      block.allocate(bytes);
    ASSERT_EQ(block.size(), bytes);
    if (zeroed) {
      std::size_t nonzero = 0;
      for (std::size_t i = 0; i < bytes; ++i)
        nonzero += block.data()[i] != std::byte{0} ? 1 : 0;
      EXPECT_EQ(nonzero, 0u);
    }
    AlignedBuffer<float> a;
    AlignedBuffer<double> b;
    AlignedBuffer<std::uint8_t> c;
    block.carve(a, 3);
    block.carve(b, 20000);
    block.carve(c, 65);
    EXPECT_EQ(reinterpret_cast<std::byte*>(a.data()), block.data());
    EXPECT_EQ(reinterpret_cast<std::byte*>(b.data()), block.data() + 64);
    EXPECT_TRUE(aligned(c.data()));
    EXPECT_EQ(c.size(), 65u);
    std::fill_n(a.data(), 3, 1.0f);
    std::fill_n(b.data(), 20000, 2.0);
    std::fill_n(c.data(), 65, std::uint8_t{3});
    EXPECT_EQ(a[2], 1.0f);
    EXPECT_EQ(b[0], 2.0);
    EXPECT_EQ(b[19999], 2.0);
    EXPECT_EQ(c[0], 3u);
  }
}
