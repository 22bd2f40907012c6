#include "dsp/modal/ModalPowers.h"
#include "dsp/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <random>
#include <vector>

using namespace norva::dsp;
using namespace norva::dsp::modal;

namespace {

constexpr std::size_t kGroups = 9; // a fresh pass of four, a pass of four, then one
constexpr std::size_t kModes = kGroups * kLanes;

// Free modes from a slowly decaying bass partial to a quickly decaying one near Nyquist, each
// ringing, with output weights on both parts.
struct FreeModes {
  AlignedBuffer<float> poleRe, poleIm, re, im, wRe, wIm, tables;
  explicit FreeModes(unsigned seed) {
    for (auto* b : {&poleRe, &poleIm, &re, &im, &wRe, &wIm})
      b->allocate(kModes);
    tables.allocate(kGroups * PowerTable::kFloats);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (std::size_t j = 0; j < kModes; ++j) {
      const double angle = 3.1 * std::pow(static_cast<double>(j) / kModes, 2.0) + 1e-3;
      const double radius = 1.0 - 1e-5 - 2e-3 * static_cast<double>(j % 11) / 10.0;
      poleRe[j] = static_cast<float>(radius * std::cos(angle));
      poleIm[j] = static_cast<float>(radius * std::sin(angle));
      re[j] = unit(random);
      im[j] = unit(random);
      wRe[j] = unit(random);
      wIm[j] = unit(random);
    }
    for (std::size_t g = 0; g < kGroups; ++g)
      tablePowers(poleRe.data(), poleIm.data(), wRe.data(), wIm.data(), g * kLanes,
                  tables.data() + g * PowerTable::kFloats);
  }
};

// The plain recursion in double precision: the output of every sample is read from the state
// after that sample's turn, imaginary part then real part.
std::vector<double> reference(const FreeModes& m, const std::vector<std::size_t>& offsets,
                              std::size_t count, std::vector<std::complex<double>>& state) {
  std::vector<double> out(count, 0.0);
  for (const std::size_t o : offsets)
    for (std::size_t l = o; l < o + kLanes; ++l) {
      std::complex<double> z(m.re[l], m.im[l]);
      const std::complex<double> p(m.poleRe[l], m.poleIm[l]);
      for (std::size_t t = 0; t < count; ++t) {
        z *= p;
        out[t] += m.wIm[l] * z.imag() + m.wRe[l] * z.real();
      }
      state[l] = z;
    }
  return out;
}

} // namespace

TEST(ModalPowers, RingsAsTheRecursionSampleBySample) {
  // Listed groups in any order, over one span and over many: the output of each sample and
  // the state at the end agree with the exact recursion to float precision.
  for (const std::size_t count : {std::size_t{8}, std::size_t{64}, std::size_t{256}}) {
    SCOPED_TRACE(count);
    FreeModes m(static_cast<unsigned>(count));
    const std::vector<std::size_t> offsets{40, 0, 16, 64, 48, 8, 32, 56, 24};
    std::vector<std::complex<double>> expectedState(kModes);
    const std::vector<double> expected = reference(m, offsets, count, expectedState);

    AlignedBuffer<float> lanes;
    lanes.allocate(count * kLanes);
    std::fill_n(lanes.data(), lanes.size(), 1e9f); // never read: the lanes are written
    ringByPowers(GroupList{offsets.data(), offsets.size()}, m.tables.data(), m.re.data(),
                 m.im.data(), lanes.data(), count);

    double scale = 0.0;
    for (const double y : expected)
      scale = std::max(scale, std::abs(y));
    for (std::size_t t = 0; t < count; ++t) {
      double sum = 0.0;
      for (std::size_t l = 0; l < kLanes; ++l)
        sum += lanes[t * kLanes + l];
      ASSERT_NEAR(sum, expected[t], 2e-5 * scale) << "sample " << t;
    }
    for (std::size_t j = 0; j < kModes; ++j) {
      const double size = std::abs(expectedState[j]) + 1e-3;
      EXPECT_NEAR(m.re[j], expectedState[j].real(), 1e-5 * size) << "mode " << j;
      EXPECT_NEAR(m.im[j], expectedState[j].imag(), 1e-5 * size) << "mode " << j;
    }
  }
}

TEST(ModalPowers, UnlistedGroupsAndSilentModesStayAsTheyAre) {
  FreeModes m(7);
  const std::vector<std::size_t> offsets{16};
  std::fill_n(m.re.data() + 24, kLanes, 0.0f);
  std::fill_n(m.im.data() + 24, kLanes, 0.0f);
  const std::vector<float> before(m.re.data(), m.re.data() + kModes);
  AlignedBuffer<float> lanes;
  lanes.allocate(16 * kLanes);
  ringByPowers(GroupList{offsets.data(), offsets.size()}, m.tables.data(), m.re.data(), m.im.data(),
               lanes.data(), 16);
  for (std::size_t j = 0; j < kModes; ++j) {
    if (j < 16 || j >= 24) {
      EXPECT_EQ(m.re[j], before[j]) << "mode " << j;
    }
  }
  // A silent group turned stays exactly silent.
  const std::vector<std::size_t> silent{24};
  ringByPowers(GroupList{silent.data(), 1}, m.tables.data(), m.re.data(), m.im.data(), lanes.data(),
               16);
  for (std::size_t j = 24; j < 32; ++j)
    EXPECT_EQ(m.re[j], 0.0f);
  for (std::size_t i = 0; i < lanes.size(); ++i)
    EXPECT_EQ(lanes[i], 0.0f);
}
