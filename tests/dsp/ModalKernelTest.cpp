#include "dsp/modal/ModalKernel.h"
#include "dsp/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using namespace norva::dsp;
using namespace norva::dsp::modal;

namespace {

constexpr std::size_t kGroups = 9; // two passes of four, then one: every remainder is met
constexpr std::size_t kModes = kGroups * kLanes;
constexpr std::size_t kSamples = 96;
constexpr std::size_t kSetModes = 16; // modes per set of the per-set signals (two groups)
constexpr std::size_t kSets = (kModes + kSetModes - 1) / kSetModes;

// A deterministic spread of values in [lo, hi).
float spread(std::size_t i, std::uint32_t salt, float lo, float hi) {
  std::uint32_t x = static_cast<std::uint32_t>(i) * 0x9E3779B1u + salt * 0x85EBCA6Bu;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return lo + (hi - lo) * static_cast<float>(x % 100000u) / 100000.0f;
}

// Modes with stable poles, a ringing state, weights, driving rows and signals, and lanes.
struct Modes {
  AlignedBuffer<float> poleRe, poleIm, re, im, wRe, wIm, wRe2, wIm2, gain0, gain1;
  AlignedBuffer<float> rows, signal0, signal1, setRows, lanes0, lanes1;

  Modes() {
    for (auto* b : {&poleRe, &poleIm, &re, &im, &wRe, &wIm, &wRe2, &wIm2, &gain0, &gain1})
      b->allocate(kModes);
    for (auto* b : {&signal0, &signal1})
      b->allocate(kSamples);
    setRows.allocate(2 * kSets * kSamples);
    rows.allocate(kSamples * kModes);
    lanes0.allocate(kSamples * kLanes);
    lanes1.allocate(kSamples * kLanes);
    for (std::size_t j = 0; j < kModes; ++j) {
      const float r = spread(j, 1, 0.97f, 0.9999f), w = spread(j, 2, 0.01f, 3.0f);
      poleRe[j] = r * std::cos(w);
      poleIm[j] = r * std::sin(w);
      re[j] = spread(j, 3, -1.0f, 1.0f);
      im[j] = spread(j, 4, -1.0f, 1.0f);
      wRe[j] = spread(j, 5, -2.0f, 2.0f);
      wIm[j] = spread(j, 6, -2.0f, 2.0f);
      wRe2[j] = spread(j, 7, -1.0f, 1.0f);
      wIm2[j] = spread(j, 8, -1.0f, 1.0f);
      gain0[j] = spread(j, 9, -0.5f, 0.5f);
      gain1[j] = spread(j, 10, -0.5f, 0.5f);
    }
    for (std::size_t i = 0; i < kSamples * kModes; ++i)
      rows[i] = i % 7 == 0 ? spread(i, 11, -0.3f, 0.3f) : 0.0f;
    for (std::size_t t = 0; t < kSamples; ++t) {
      signal0[t] = spread(t, 12, -1.0f, 1.0f);
      signal1[t] = t % 3 == 0 ? spread(t, 13, -1.0f, 1.0f) : 0.0f;
    }
    for (std::size_t i = 0; i < setRows.size(); ++i)
      setRows[i] = spread(i, 14, -1.0f, 1.0f);
  }
  ModeArrays arrays() { return {poleRe.data(), poleIm.data(), re.data(), im.data()}; }
};

enum class DriveKind { none, rows, repeatedRow, setSignals, forces };

struct Case {
  const char* name;
  DriveKind drive;
  Reading reading;
  Turn turn;
  std::vector<std::size_t> groups; // the groups rung (the others must stay untouched)
};

// Plain scalar model of one case in double precision: per sample and listed mode, the drive
// before, the turn, the two taps, the drive after.
void reference(const Modes& m, const Case& c, std::vector<std::complex<double>>& z,
               std::vector<double>& out0, std::vector<double>& out1) {
  for (std::size_t t = 0; t < kSamples; ++t) {
    double sum0 = 0.0, sum1 = 0.0;
    for (std::size_t g : c.groups)
      for (std::size_t j = g * kLanes; j < (g + 1) * kLanes; ++j) {
        if (c.drive == DriveKind::rows)
          z[j] += m.rows[t * kModes + j];
        if (c.drive == DriveKind::repeatedRow)
          z[j] += m.rows[j];
        z[j] *= std::complex<double>(m.poleRe[j], m.poleIm[j]);
        const double a = z[j].real(), b = z[j].imag();
        sum0 += m.wIm[j] * b + (c.reading == Reading::imag ? 0.0 : m.wRe[j] * a);
        // With the real part first, the second tap comes from the imaginary-only list.
        sum1 += m.wIm2[j] * b + (c.reading == Reading::imagThenReal ? m.wRe2[j] * a : 0.0);
        if (c.drive == DriveKind::setSignals) {
          const std::size_t row = 2 * (j / kSetModes) * kSamples + t;
          z[j] += m.gain0[j] * m.setRows[row] + m.gain1[j] * m.setRows[row + kSamples];
        }
        if (c.drive == DriveKind::forces)
          z[j] += m.signal0[t] * m.gain0[j] + m.signal1[t] * m.gain1[j];
      }
    out0[t] = sum0;
    out1[t] = sum1;
  }
}

template <Turn T, class Readout>
void runDrive(Modes& m, const Case& c, const GroupList& groups, Readout readout) {
  switch (c.drive) {
  case DriveKind::none:
    ring<T>(m.arrays(), groups, NoDrive{}, readout, kSamples);
    break;
  case DriveKind::rows:
  case DriveKind::repeatedRow: {
    RowDrive drive;
    drive.rows = m.rows.data();
    drive.stride = c.drive == DriveKind::rows ? kModes : 0;
    ring<T>(m.arrays(), groups, drive, readout, kSamples);
    break;
  }
  case DriveKind::setSignals: {
    const SetSignalsDrive drive{m.setRows.data(), kSamples, kSetModes, m.gain0.data(),
                                m.gain1.data()};
    ring<T>(m.arrays(), groups, drive, readout, kSamples);
    break;
  }
  case DriveKind::forces: {
    const ForceInput inputs[2] = {{m.signal0.data(), m.gain0.data()},
                                  {m.signal1.data(), m.gain1.data()}};
    ring<T>(m.arrays(), groups, ForceListDrive{inputs, 2}, readout, kSamples);
    break;
  }
  }
}

template <Turn T> void runCase(Modes& m, const Case& c, const GroupList& groups) {
  const Tap tap0{m.wIm.data(), m.wRe.data(), m.lanes0.data()};
  const Tap tap1{m.wIm2.data(), m.wRe2.data(), m.lanes1.data()};
  switch (c.reading) {
  case Reading::imag:
    runDrive<T>(m, c, groups, LaneTaps<2, Reading::imag>({tap0, tap1}));
    break;
  case Reading::imagThenReal:
    runDrive<T>(m, c, groups, LaneTaps<2, Reading::imagThenReal>({tap0, tap1}));
    break;
  case Reading::realThenImag:
    // The second tap through the runtime list, read from the imaginary part only.
    runDrive<T>(m, c, groups,
                ReadBoth<LaneTaps<1, Reading::realThenImag>, ImagTapList>{
                    LaneTaps<1, Reading::realThenImag>({tap0}), ImagTapList{&tap1, 1}});
    break;
  }
}

std::vector<std::size_t> allGroups(std::size_t n) {
  std::vector<std::size_t> g(n);
  for (std::size_t i = 0; i < n; ++i)
    g[i] = i;
  return g;
}

} // namespace

// Every drive, reading, turn and grouping against the plain scalar model.
TEST(ModalKernel, MatchesScalarReference) {
  const Case cases[] = {
      {"free, one group", DriveKind::none, Reading::imag, Turn::sineFirst, {0}},
      {"free, two groups", DriveKind::none, Reading::imag, Turn::cosineFirst, {0, 1}},
      {"free, three groups", DriveKind::none, Reading::imagThenReal, Turn::sineFirst, {0, 1, 2}},
      {"free, all groups", DriveKind::none, Reading::imagThenReal, Turn::sineFirst, allGroups(9)},
      {"live list with gaps",
       DriveKind::none,
       Reading::imagThenReal,
       Turn::sineFirst,
       {0, 2, 3, 5, 6, 8}},
      {"rows", DriveKind::rows, Reading::imag, Turn::sineFirst, allGroups(4)},
      {"one repeated row", DriveKind::repeatedRow, Reading::imag, Turn::sineFirst, allGroups(3)},
      {"signals per set, listed groups of several sets",
       DriveKind::setSignals,
       Reading::imag,
       Turn::sineFirst,
       {0, 1, 3, 4, 5, 8}},
      {"force list, mixed taps", DriveKind::forces, Reading::realThenImag, Turn::cosineFirst,
       allGroups(9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Modes m;
    std::vector<std::complex<double>> z(kModes);
    for (std::size_t j = 0; j < kModes; ++j)
      z[j] = {m.re[j], m.im[j]};
    const std::vector<float> untouchedRe(m.re.data(), m.re.data() + kModes);
    std::vector<double> expected0(kSamples), expected1(kSamples);
    reference(m, c, z, expected0, expected1);

    std::vector<std::size_t> offsets;
    for (std::size_t g : c.groups)
      offsets.push_back(g * kLanes);
    const GroupList groups{offsets.data(), offsets.size()};
    if (c.turn == Turn::sineFirst)
      runCase<Turn::sineFirst>(m, c, groups);
    else
      runCase<Turn::cosineFirst>(m, c, groups);

    for (std::size_t t = 0; t < kSamples; ++t) {
      const float got0 = sumLanes(load8(m.lanes0.data() + t * kLanes));
      const float got1 = sumLanes(load8(m.lanes1.data() + t * kLanes));
      ASSERT_NEAR(got0, expected0[t], 2e-4 * (1.0 + std::abs(expected0[t]))) << t;
      ASSERT_NEAR(got1, expected1[t], 2e-4 * (1.0 + std::abs(expected1[t]))) << t;
    }
    for (std::size_t j = 0; j < kModes; ++j) {
      const bool rung = std::find(c.groups.begin(), c.groups.end(), j / kLanes) != c.groups.end();
      if (rung) {
        ASSERT_NEAR(m.re[j], z[j].real(), 2e-4) << j;
        ASSERT_NEAR(m.im[j], z[j].imag(), 2e-4) << j;
      } else {
        ASSERT_EQ(m.re[j], untouchedRe[j]) << j;
      }
    }
  }
}

// However the groups are split into calls and the samples into stretches (single samples too), the
// lanes and the state come out bit for bit the same.
TEST(ModalKernel, SplittingGroupsAndSamplesChangesNoBit) {
  Modes whole, split;
  const auto taps = [](Modes& m) {
    return LaneTaps<1, Reading::imagThenReal>({Tap{m.wIm.data(), m.wRe.data(), m.lanes0.data()}});
  };
  ring<Turn::sineFirst>(whole.arrays(), GroupRange{0, kGroups}, NoDrive{}, taps(whole), kSamples);

  const std::size_t parts[][2] = {{0, 1}, {1, 2}, {3, 3}, {6, 3}};
  for (std::size_t start = 0; start < kSamples;) {
    // Single samples (the per-sample step) among longer stretches.
    const std::size_t lengths[] = {1, 7, 1, 13};
    const std::size_t count = std::min(lengths[start % 4], kSamples - start);
    for (const auto& part : parts) {
      Tap tap{split.wIm.data(), split.wRe.data(), split.lanes0.data() + start * kLanes};
      ring<Turn::sineFirst>(split.arrays(), GroupRange{part[0] * kLanes, part[1]}, NoDrive{},
                            LaneTaps<1, Reading::imagThenReal>({tap}), count);
    }
    start += count;
  }
  for (std::size_t i = 0; i < kSamples * kLanes; ++i)
    ASSERT_EQ(whole.lanes0[i], split.lanes0[i]) << i;
  for (std::size_t j = 0; j < kModes; ++j) {
    ASSERT_EQ(whole.re[j], split.re[j]) << j;
    ASSERT_EQ(whole.im[j], split.im[j]) << j;
  }
}

// Whether the build rounds as the shipped one. A sanitizer's instrumentation cuts the kernel's
// code into other pieces, and the compiler may then fuse another product of a sum with its
// add: two instantiations of the kernel can differ there by a rounding.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kShippedRounding = false;
#else
constexpr bool kShippedRounding = true;
#endif

// ringInto writes lanes that hold anything as ring adds to cleared ones, bit for bit: every
// number of groups (fewer than one pass, one, more), single samples and stretches, and both
// kinds of readout (taps held in registers, a runtime tap list).
TEST(ModalKernel, RingIntoWritesWhatRingAddsToClearedLanes) {
  const auto same = [](float a, float b) {
    return kShippedRounding ? a == b : std::abs(a - b) <= 1e-6f + 1e-5f * std::abs(a);
  };
  for (const std::size_t groupCount : {1u, 3u, 4u, 5u, 9u})
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, kSamples}) {
      Modes added, written;
      std::fill_n(written.lanes0.data(), kSamples * kLanes, 123.0f);
      std::fill_n(written.lanes1.data(), kSamples * kLanes, -7.0f);
      const auto readout = [](Modes& m, Tap& listed) {
        return ReadBoth<LaneTaps<1, Reading::realThenImag>, ImagTapList>{
            LaneTaps<1, Reading::realThenImag>({Tap{m.wIm.data(), m.wRe.data(), m.lanes0.data()}}),
            ImagTapList{&listed, 1}};
      };
      Tap listedAdded{added.wIm2.data(), nullptr, added.lanes1.data()};
      Tap listedWritten{written.wIm2.data(), nullptr, written.lanes1.data()};
      const GroupRange groups{0, groupCount};
      ring<Turn::cosineFirst>(added.arrays(), groups, NoDrive{}, readout(added, listedAdded),
                              count);
      ringInto<Turn::cosineFirst>(written.arrays(), groups, NoDrive{},
                                  readout(written, listedWritten), count);
      for (std::size_t i = 0; i < count * kLanes; ++i) {
        ASSERT_TRUE(same(added.lanes0[i], written.lanes0[i]))
            << added.lanes0[i] << " " << written.lanes0[i] << ": " << groupCount << " " << count
            << " " << i;
        ASSERT_TRUE(same(added.lanes1[i], written.lanes1[i]))
            << added.lanes1[i] << " " << written.lanes1[i] << ": " << groupCount << " " << count
            << " " << i;
      }
      for (std::size_t j = 0; j < kModes; ++j)
        ASSERT_EQ(added.re[j], written.re[j]) << groupCount << " " << count << " " << j;
    }
}

// Four groups' energies side by side round as each group's alone, and a long list (four at a
// time, then the rest one by one) silences exactly the groups below the threshold; energies
// are spread around it so that a rounding apart would show.
TEST(ModalKernel, GroupEnergiesSideBySideRoundAsOneByOne) {
  Modes m;
  for (std::size_t j = 0; j < kModes; ++j) {
    const float scale = std::ldexp(1.0f, -16 - static_cast<int>(j / kLanes % 3));
    m.re[j] *= scale;
    m.im[j] *= scale;
  }
  const std::size_t order[] = {8, 0, 3, 7, 1, 2, 6, 4, 5}; // listed out of order
  std::size_t offsets[kGroups];
  for (std::size_t i = 0; i < kGroups; ++i)
    offsets[i] = order[i] * kLanes;
  const std::size_t four[4] = {offsets[0], offsets[1], offsets[2], offsets[3]};
  const Float4 e = groupEnergies(m.wRe.data(), m.wIm.data(), m.re.data(), m.im.data(), four);
  std::vector<float> energy(kGroups);
  for (std::size_t g = 0; g < kGroups; ++g)
    energy[g] = groupEnergy(m.wRe.data(), m.wIm.data(), m.re.data(), m.im.data(), g * kLanes);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(e[i]),
              std::bit_cast<std::uint32_t>(energy[four[i] / kLanes]));
  std::vector<float> sorted = energy;
  std::sort(sorted.begin(), sorted.end());
  const float threshold = sorted[kGroups / 2]; // the median group stays, the ones below go
  std::uint8_t silent[kGroups] = {};
  silenceQuietGroups({offsets, kGroups}, m.wRe.data(), m.wIm.data(), m.re.data(), m.im.data(),
                     threshold, silent);
  for (std::size_t g = 0; g < kGroups; ++g) {
    EXPECT_EQ(silent[g] != 0, energy[g] < threshold) << g;
    EXPECT_EQ(m.re[g * kLanes] == 0.0f, energy[g] < threshold) << g;
  }
}

TEST(ModalKernel, QuietListedGroupsAreSilencedAndMarked) {
  Modes m;
  // Group 1 is faint, group 4 is faint but not listed, group 2 is loud.
  for (std::size_t g : {1u, 4u})
    for (std::size_t j = g * kLanes; j < (g + 1) * kLanes; ++j)
      m.re[j] = m.im[j] = 1e-6f;
  const std::size_t offsets[] = {1 * kLanes, 2 * kLanes};
  std::uint8_t silent[kGroups] = {};
  silenceQuietGroups({offsets, 2}, m.wRe.data(), m.wIm.data(), m.re.data(), m.im.data(), 1e-9f,
                     silent);
  EXPECT_EQ(silent[1], 1);
  EXPECT_EQ(silent[2], 0);
  EXPECT_EQ(silent[4], 0);
  for (std::size_t k = 0; k < kLanes; ++k) {
    EXPECT_EQ(m.re[kLanes + k], 0.0f);
    EXPECT_EQ(m.im[kLanes + k], 0.0f);
    EXPECT_NE(m.re[2 * kLanes + k], 0.0f);
    EXPECT_EQ(m.re[4 * kLanes + k], 1e-6f);
  }
  EXPECT_GT(groupEnergy(m.wRe.data(), m.wIm.data(), m.re.data(), m.im.data(), 2 * kLanes), 1e-9f);
}

TEST(ModalKernel, AddLanesAddsTheScaledLaneSums) {
  AlignedBuffer<float> lanes;
  lanes.allocate(3 * kLanes);
  for (std::size_t i = 0; i < lanes.size(); ++i)
    lanes[i] = static_cast<float>(i % kLanes) * 0.5f + static_cast<float>(i / kLanes);
  float out[3] = {1.0f, -1.0f, 0.0f};
  addLanes(lanes.data(), 2.0f, out, 3);
  // Lane sums: 14, 22, 30.
  EXPECT_FLOAT_EQ(out[0], 1.0f + 28.0f);
  EXPECT_FLOAT_EQ(out[1], -1.0f + 44.0f);
  EXPECT_FLOAT_EQ(out[2], 60.0f);
}

// The lane sums of whole runs of 8 samples are taken side by side: each must come out bit for
// bit as the plain per-sample sum, and a whole call as the same call sample by sample (which
// runs the plain loop), for every count and gain. Random values of mixed signs and magnitudes,
// so that any change in the order of the additions would show.
TEST(ModalKernel, LaneSumsMatchThePlainSumBitForBit) {
  const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-20, 20);
  constexpr std::size_t kMost = 67;
  AlignedBuffer<float> lanes;
  lanes.allocate(kMost * kLanes);
  for (std::size_t i = 0; i < lanes.size(); ++i)
    lanes[i] = std::ldexp(value(random), exponent(random));
  for (std::size_t t = 0; t + kLanes <= kMost; t += kLanes) {
    const Float8 sums = sumLanesOf8(lanes.data() + t * kLanes);
    for (std::size_t k = 0; k < kLanes; ++k)
      EXPECT_EQ(bits(sums[k]), bits(sumLanes(load8(lanes.data() + (t + k) * kLanes))));
  }
  for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 16u, 64u, 67u})
    for (const float gain : {1.0f, -0.3f, 1e-3f}) {
      std::vector<float> added(count), addedOneByOne(count), written(count, 5.0f),
          writtenOneByOne(count);
      for (std::size_t t = 0; t < count; ++t)
        added[t] = addedOneByOne[t] = value(random);
      addLanes(lanes.data(), gain, added.data(), count);
      writeLanes(lanes.data(), gain, written.data(), count);
      for (std::size_t t = 0; t < count; ++t) {
        addLanes(lanes.data() + t * kLanes, gain, &addedOneByOne[t], 1);
        writeLanes(lanes.data() + t * kLanes, gain, &writtenOneByOne[t], 1);
        EXPECT_EQ(bits(added[t]), bits(addedOneByOne[t])) << count << " " << gain << " " << t;
        EXPECT_EQ(bits(written[t]), bits(writtenOneByOne[t])) << count << " " << gain << " " << t;
      }
    }
}
