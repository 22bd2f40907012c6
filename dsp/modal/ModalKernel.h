// The one kernel that rings damped complex modes in groups of 8: every resonator of the
// instrument (modal bank, string chorus, soundboard, action resonators, sympathetic strings)
// runs its modes through `ring`, with small policies saying what drives the modes and what is
// read from them.
//
// A mode is the complex recursion z <- p*z, z = a + ib, p = c + is:
//   a' = c*a - s*b,  b' = s*a + c*b.
// Per sample and group, in this order: the drive's `before` adds to a, the modes turn, the
// readout reads (a', b'); once all groups of the sample have turned, the drive's `after` adds
// to a' and a readout may read the new imaginary parts. The readouts accumulate into
// per-sample lanes (8 floats per sample) in the order of the groups, so the sums are the same
// however the groups are split into calls.
#pragma once

#include "dsp/Simd.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace norva::dsp::modal {

// Poles and state of a set of modes; each array padded to whole groups of 8.
struct ModeArrays {
  const float* poleRe = nullptr;
  const float* poleIm = nullptr;
  float* stateRe = nullptr;
  float* stateIm = nullptr;
};

// Which product of the new imaginary part is fused with the add on CPUs with FMA (the other
// is rounded first): s*a + c*b or c*b + s*a. Both are the same rotation; a resonator keeps
// one so that its output never changes by a rounding.
enum class Turn { sineFirst, cosineFirst };

// Consecutive groups: the first at `first` (a multiple of 8), `count` of them.
struct GroupRange {
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t offset(std::size_t i) const noexcept { return first + i * kLanes; }
  std::size_t size() const noexcept { return count; }
  // The groups from the i-th on.
  GroupRange from(std::size_t i) const noexcept { return {offset(i), count - i}; }
  // The first n groups.
  GroupRange truncated(std::size_t n) const noexcept { return {first, n}; }
};

// Listed groups (the live ones of a resonator whose quiet groups are skipped).
struct GroupList {
  const std::size_t* offsets = nullptr;
  std::size_t count = 0;
  std::size_t offset(std::size_t i) const noexcept { return offsets[i]; }
  std::size_t size() const noexcept { return count; }
  // The groups from the i-th on.
  GroupList from(std::size_t i) const noexcept { return {offsets + i, count - i}; }
  // The first n groups.
  GroupList truncated(std::size_t n) const noexcept { return {offsets, n}; }
};

// ---- Drives: what enters the real parts. ----
//
// A policy is a small description that the kernel copies; what it needs per group (weights,
// offsets) it keeps in a `Group` that the kernel holds in registers for the whole call.

// Free ringing.
struct NoDrive {
  struct Group {};
  struct Sample {};
  void hold(Group&, std::size_t) const noexcept {}
  Sample sample(std::size_t) const noexcept { return {}; }
  Float8 before(const Group&, const Sample&, Float8 a) const noexcept { return a; }
  template <std::size_t G>
  void after(const Group (&)[G], const Sample&, Float8 (&)[G]) const noexcept {}
};

// A row of per-mode excitation for every sample (rows `stride` floats apart; stride 0 repeats
// one row), added before the modes turn.
struct RowDrive {
  const float* rows = nullptr;
  std::size_t stride = 0;

  struct Group {
    std::size_t offset;
  };
  struct Sample {
    const float* row;
  };
  void hold(Group& group, std::size_t offset) const noexcept { group.offset = offset; }
  Sample sample(std::size_t t) const noexcept { return {rows + t * stride}; }
  Float8 before(const Group& group, const Sample& x, Float8 a) const noexcept {
    return a + load8(x.row + group.offset);
  }
  template <std::size_t G>
  void after(const Group (&)[G], const Sample&, Float8 (&)[G]) const noexcept {}
};

// Two driving signals for every set of `setModes` consecutive modes (a string of several
// groups), entering the turned real parts through per-mode weights. The set holding mode
// offset o reads rows 2s and 2s + 1 of `rows` (s = o / setModes), each `stride` floats long.
struct SetSignalsDrive {
  const float* rows = nullptr;
  std::size_t stride = 0;
  std::size_t setModes = 0;
  const float* weights0 = nullptr; // per mode, on the first signal
  const float* weights1 = nullptr; // per mode, on the second signal

  struct Group {
    Float8 w0, w1;
    const float* x0;
    const float* x1;
  };
  struct Sample {
    std::size_t t;
  };
  void hold(Group& group, std::size_t offset) const noexcept {
    group.w0 = load8(weights0 + offset);
    group.w1 = load8(weights1 + offset);
    group.x0 = rows + 2 * (offset / setModes) * stride;
    group.x1 = group.x0 + stride;
  }
  Sample sample(std::size_t t) const noexcept { return {t}; }
  Float8 before(const Group&, const Sample&, Float8 a) const noexcept { return a; }
  template <std::size_t G>
  void after(const Group (&groups)[G], const Sample& x, Float8 (&a)[G]) const noexcept {
    // Vector times scalar: the scalar is broadcast from memory.
    for (std::size_t g = 0; g < G; ++g)
      a[g] = a[g] + groups[g].w0 * groups[g].x0[x.t] + groups[g].w1 * groups[g].x1[x.t];
  }
};

// One force signal entering the modes through per-mode gains.
struct ForceInput {
  const float* signal = nullptr; // per sample
  const float* gains = nullptr;  // per mode
};

// A list of force signals, each added to the turned real parts in list order.
struct ForceListDrive {
  const ForceInput* inputs = nullptr;
  std::size_t count = 0;

  struct Group {
    std::size_t offset;
  };
  struct Sample {
    std::size_t t;
  };
  void hold(Group& group, std::size_t offset) const noexcept { group.offset = offset; }
  Sample sample(std::size_t t) const noexcept { return {t}; }
  Float8 before(const Group&, const Sample&, Float8 a) const noexcept { return a; }
  // Force by force over all groups, so the groups' sums run side by side.
  template <std::size_t G>
  void after(const Group (&groups)[G], const Sample& x, Float8 (&a)[G]) const noexcept {
    for (std::size_t k = 0; k < count; ++k) {
      const Float8 force = splat8(inputs[k].signal[x.t]);
      for (std::size_t g = 0; g < G; ++g)
        a[g] = a[g] + force * load8(inputs[k].gains + groups[g].offset);
    }
  }
};

// ---- Readouts: weighted sums of the new state into per-sample lanes. ----

// How a tap weighs the new state (a', b'): the imaginary part only, or both with the named
// product first (fused on CPUs with FMA).
enum class Reading { imag, imagThenReal, realThenImag };

// Eight zeros that a readout writing its lanes loads where it would load the lanes: the sums
// then go through the very operations of sums loaded from cleared lanes, fused alike (a sum
// started from a known zero may be folded into its first product and fused differently).
// Never written; not const, so that the optimiser cannot take the loads for zeros.
alignas(32) inline float zeroLanes[kLanes] = {};

// One weighted sum: weights per mode, lanes of 8 floats per sample that it is added into.
struct Tap {
  const float* imagWeight = nullptr;
  const float* realWeight = nullptr; // unused when reading the imaginary part only
  float* lanes = nullptr;
};

// K taps read the same way; their weights are held in registers for the whole call. A Fresh
// readout writes its lanes instead of adding to them (see ringInto).
template <std::size_t K, Reading R, bool Fresh = false> struct LaneTaps {
  std::array<Tap, K> taps{};

  // The same taps, writing their lanes.
  LaneTaps<K, R, true> fresh() const noexcept { return {taps}; }

  struct Group {
    Float8 wi[K];
    Float8 wr[R == Reading::imag ? 1 : K]; // unused when reading the imaginary part only
  };
  void hold(Group& group, std::size_t offset) const noexcept {
    for (std::size_t k = 0; k < K; ++k) {
      group.wi[k] = load8(taps[k].imagWeight + offset);
      if constexpr (R != Reading::imag)
        group.wr[k] = load8(taps[k].realWeight + offset);
    }
  }
  struct Sums {
    Float8 sum[K];
  };
  Sums begin(std::size_t t) const noexcept {
    Sums sums;
    for (std::size_t k = 0; k < K; ++k) {
      if constexpr (Fresh)
        sums.sum[k] = load8(zeroLanes);
      else
        sums.sum[k] = load8(taps[k].lanes + t * kLanes);
    }
    return sums;
  }
  void add(Sums& sums, const Group& group, Float8 a, Float8 b) const noexcept {
    for (std::size_t k = 0; k < K; ++k) {
      if constexpr (R == Reading::imag)
        sums.sum[k] += group.wi[k] * b;
      else if constexpr (R == Reading::imagThenReal)
        sums.sum[k] += group.wi[k] * b + group.wr[k] * a;
      else
        sums.sum[k] += group.wr[k] * a + group.wi[k] * b;
    }
  }
  template <std::size_t G>
  void end(Sums& sums, const Group (&)[G], std::size_t t, const Float8 (&)[G]) const noexcept {
    for (std::size_t k = 0; k < K; ++k)
      store8(taps[k].lanes + t * kLanes, sums.sum[k]);
  }
};

// A runtime list of taps on the imaginary part, weights read from memory; a Fresh list writes
// its lanes instead of adding to them.
template <bool Fresh = false> struct ImagTaps {
  const Tap* taps = nullptr;
  std::size_t count = 0;

  // The same taps, writing their lanes.
  ImagTaps<true> fresh() const noexcept { return {taps, count}; }

  struct Group {
    std::size_t offset;
  };
  void hold(Group& group, std::size_t offset) const noexcept { group.offset = offset; }
  struct Sums {};
  Sums begin(std::size_t) const noexcept { return {}; }
  void add(Sums&, const Group&, Float8, Float8) const noexcept {}
  // Read once the sample's groups have all turned: b holds their new imaginary parts.
  template <std::size_t G>
  void end(Sums&, const Group (&groups)[G], std::size_t t, const Float8 (&b)[G]) const noexcept {
    for (std::size_t k = 0; k < count; ++k) {
      float* lane = taps[k].lanes + t * kLanes;
      Float8 sum = load8(Fresh ? zeroLanes : lane);
      for (std::size_t g = 0; g < G; ++g)
        sum += load8(taps[k].imagWeight + groups[g].offset) * b[g];
      store8(lane, sum);
    }
  }
};

// The runtime tap list that adds to its lanes.
using ImagTapList = ImagTaps<false>;

// Two readouts, the first read first.
template <class First, class Second> struct ReadBoth {
  First first;
  Second second;

  // Both readouts, writing their lanes.
  auto fresh() const noexcept {
    return ReadBoth<decltype(first.fresh()), decltype(second.fresh())>{first.fresh(),
                                                                       second.fresh()};
  }

  struct Group {
    typename First::Group first;
    typename Second::Group second;
  };
  void hold(Group& group, std::size_t offset) const noexcept {
    first.hold(group.first, offset);
    second.hold(group.second, offset);
  }
  struct Sums {
    typename First::Sums first;
    typename Second::Sums second;
  };
  Sums begin(std::size_t t) const noexcept { return {first.begin(t), second.begin(t)}; }
  void add(Sums& sums, const Group& group, Float8 a, Float8 b) const noexcept {
    first.add(sums.first, group.first, a, b);
    second.add(sums.second, group.second, a, b);
  }
  template <std::size_t G>
  void end(Sums& sums, const Group (&groups)[G], std::size_t t,
           const Float8 (&b)[G]) const noexcept {
    typename First::Group one[G];
    typename Second::Group two[G];
    for (std::size_t g = 0; g < G; ++g) {
      one[g] = groups[g].first;
      two[g] = groups[g].second;
    }
    first.end(sums.first, one, t, b);
    second.end(sums.second, two, t, b);
  }
};

// ---- The kernel. ----

namespace detail {

// G groups (1..4) over `count` samples, the state held in registers.
template <std::size_t G, Turn T, class Drive, class Readout, class Groups>
inline __attribute__((always_inline)) void
ringGroups(const ModeArrays& modes, const Groups& groups, std::size_t first, const Drive& drive,
           const Readout& readout, std::size_t count) noexcept {
  Float8 c[G], s[G], a[G], b[G];
  typename Drive::Group driven[G];
  typename Readout::Group read[G];
  for (std::size_t g = 0; g < G; ++g) {
    const std::size_t o = groups.offset(first + g);
    c[g] = load8(modes.poleRe + o);
    s[g] = load8(modes.poleIm + o);
    a[g] = load8(modes.stateRe + o);
    b[g] = load8(modes.stateIm + o);
    drive.hold(driven[g], o);
    readout.hold(read[g], o);
  }
  for (std::size_t t = 0; t < count; ++t) {
    const typename Drive::Sample x = drive.sample(t);
    typename Readout::Sums sums = readout.begin(t);
    for (std::size_t g = 0; g < G; ++g) {
      const Float8 a0 = drive.before(driven[g], x, a[g]);
      const Float8 a1 = c[g] * a0 - s[g] * b[g];
      Float8 b1;
      if constexpr (T == Turn::sineFirst)
        b1 = s[g] * a0 + c[g] * b[g];
      else
        b1 = c[g] * b[g] + s[g] * a0;
      readout.add(sums, read[g], a1, b1);
      a[g] = a1;
      b[g] = b1;
    }
    drive.template after<G>(driven, x, a);
    readout.template end<G>(sums, read, t, b);
  }
  for (std::size_t g = 0; g < G; ++g) {
    const std::size_t o = groups.offset(first + g);
    store8(modes.stateRe + o, a[g]);
    store8(modes.stateIm + o, b[g]);
  }
}

// One sample over every group in turn, the sums held across the groups (the hammer's
// per-sample step, where holding weights for a single sample would only cost).
template <Turn T, class Drive, class Readout, class Groups>
inline __attribute__((always_inline)) void stepGroups(const ModeArrays& modes, const Groups& groups,
                                                      const Drive& drive,
                                                      const Readout& readout) noexcept {
  const typename Drive::Sample x = drive.sample(0);
  typename Readout::Sums sums = readout.begin(0);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::size_t o = groups.offset(i);
    typename Drive::Group driven[1];
    typename Readout::Group read[1];
    drive.hold(driven[0], o);
    readout.hold(read[0], o);
    const Float8 c = load8(modes.poleRe + o), s = load8(modes.poleIm + o);
    const Float8 b = load8(modes.stateIm + o);
    const Float8 a0 = drive.before(driven[0], x, load8(modes.stateRe + o));
    const Float8 a1 = c * a0 - s * b;
    Float8 b1[1];
    if constexpr (T == Turn::sineFirst)
      b1[0] = s * a0 + c * b;
    else
      b1[0] = c * b + s * a0;
    readout.add(sums, read[0], a1, b1[0]);
    Float8 a[1] = {a1};
    drive.template after<1>(driven, x, a);
    store8(modes.stateRe + o, a[0]);
    store8(modes.stateIm + o, b1[0]);
    // Lanes held in the sums are stored again after every group; a list read per group.
    readout.template end<1>(sums, read, 0, b1);
  }
}

// Groups rung together in one pass over the samples.
inline constexpr std::size_t kGroupsPerPass = 4;

// One pass: `passGroups` (1 to kGroupsPerPass) groups from the i-th on together.
template <Turn T, class Drive, class Readout, class Groups>
inline __attribute__((always_inline)) void
ringPass(const ModeArrays& m, const Groups& list, std::size_t i, std::size_t passGroups,
         const Drive& d, const Readout& r, std::size_t count) noexcept {
  static_assert(kGroupsPerPass == 4);
  switch (passGroups) {
  case 4:
    detail::ringGroups<4, T>(m, list, i, d, r, count);
    break;
  case 3:
    detail::ringGroups<3, T>(m, list, i, d, r, count);
    break;
  case 2:
    detail::ringGroups<2, T>(m, list, i, d, r, count);
    break;
  case 1:
    detail::ringGroups<1, T>(m, list, i, d, r, count);
    break;
  default:
    break;
  }
}

// The groups from the i-th on, kGroupsPerPass at a time, then the remaining one to three
// together.
template <Turn T, class Drive, class Readout, class Groups>
inline __attribute__((always_inline)) void ringFrom(const ModeArrays& m, const Groups& list,
                                                    std::size_t i, const Drive& d, const Readout& r,
                                                    std::size_t count) noexcept {
  const std::size_t n = list.size();
  for (; i + kGroupsPerPass <= n; i += kGroupsPerPass)
    detail::ringGroups<kGroupsPerPass, T>(m, list, i, d, r, count);
  ringPass<T>(m, list, i, n - i, d, r, count);
}

} // namespace detail

// Rings the given groups over `count` samples: four at a time (which hides the latency of
// the complex multiply), then the remaining one to three together. Compiled into each file
// that uses it, for its own policies, once for the baseline CPU and once for AVX2 + FMA.
template <Turn T, class Drive, class Readout, class Groups>
NORVA_HOT_KERNEL static void ring(const ModeArrays& modes, const Groups& groups, const Drive& drive,
                                  const Readout& readout, std::size_t count) noexcept {
  // Local copies: nothing the kernel stores can change them, so they stay in registers.
  const ModeArrays m = modes;
  const Groups list = groups;
  const Drive d = drive;
  const Readout r = readout;
  if (count == 1) {
    detail::stepGroups<T>(m, list, d, r);
    return;
  }
  detail::ringFrom<T>(m, list, 0, d, r, count);
}

// As ring, but what the readout's lanes held before is never read: they are written (the
// first groups ring's order takes start from zero, as if the lanes had been cleared), so they
// need not be cleared first. At least one group; the sums are the same as ring's on cleared
// lanes, bit for bit, a single sample taken by the same step as ring's.
template <Turn T, class Drive, class Readout, class Groups>
NORVA_HOT_KERNEL static void ringInto(const ModeArrays& modes, const Groups& groups,
                                      const Drive& drive, const Readout& readout,
                                      std::size_t count) noexcept {
  const ModeArrays m = modes;
  const Groups list = groups;
  const Drive d = drive;
  const Readout r = readout;
  const std::size_t n = list.size();
  if (n == 0)
    return;
  const auto fresh = r.fresh();
  if (count == 1) {
    // As ring's single step: the first group writes, the others add to what it wrote.
    detail::stepGroups<T>(m, list.truncated(1), d, fresh);
    if (n > 1)
      detail::stepGroups<T>(m, list.from(1), d, r);
    return;
  }
  // The first pass as ring's would take it, then the rest as ring would go on.
  detail::ringPass<T>(m, list, 0, std::min(n, detail::kGroupsPerPass), d, fresh, count);
  if (n > detail::kGroupsPerPass)
    detail::ringFrom<T>(m, list, detail::kGroupsPerPass, d, r, count);
}

// Adds gain * the sum of each sample's 8 lanes to output[0..count).
void addLanes(const float* lanes, float gain, float* output, std::size_t count) noexcept;
// Writes gain * the sum of each sample's 8 lanes to output[0..count).
void writeLanes(const float* lanes, float gain, float* output, std::size_t count) noexcept;

// Weighted energy of one group of 8 modes: the sum of (wr^2 + wi^2) * |z|^2.
inline float groupEnergy(const float* realWeight, const float* imagWeight, const float* stateRe,
                         const float* stateIm, std::size_t offset) noexcept {
  float e = 0.0f;
  for (std::size_t k = offset; k < offset + kLanes; ++k)
    e += (realWeight[k] * realWeight[k] + imagWeight[k] * imagWeight[k]) *
         (stateRe[k] * stateRe[k] + stateIm[k] * stateIm[k]);
  return e;
}

// The energies (groupEnergy, rounded the same) of four groups at once, one per lane: each
// group's eight terms are taken four modes to a vector, the terms of four groups turned so that
// each vector holds one mode of every group, and added mode by mode as groupEnergy adds them.
inline Float4 groupEnergies(const float* realWeight, const float* imagWeight, const float* stateRe,
                            const float* stateIm, const std::size_t (&offsets)[4]) noexcept {
  const auto terms = [&](std::size_t k) {
    const Float4 wr = load4(realWeight + k), wi = load4(imagWeight + k);
    const Float4 re = load4(stateRe + k), im = load4(stateIm + k);
    return (wr * wr + wi * wi) * (re * re + im * im);
  };
  alignas(16) float low[4][4], high[4][4];
  for (std::size_t g = 0; g < 4; ++g) {
    store4(low[g], terms(offsets[g]));
    store4(high[g], terms(offsets[g] + 4));
  }
  alignas(16) float byMode[8][4];
  transpose4x4({low[0], low[1], low[2], low[3]}, {byMode[0], byMode[1], byMode[2], byMode[3]});
  transpose4x4({high[0], high[1], high[2], high[3]}, {byMode[4], byMode[5], byMode[6], byMode[7]});
  Float4 e = load4(byMode[0]);
  for (std::size_t k = 1; k < kLanes; ++k)
    e += load4(byMode[k]);
  return e;
}

// Silences (zeroes) every listed group whose weighted energy is below `threshold` and marks
// it in `silent` (one flag per group, indexed by offset / 8). Called outside the kernel, so the
// energies round the same on every CPU and a group falls silent at the same sample.
inline void silenceQuietGroups(GroupList groups, const float* realWeight, const float* imagWeight,
                               float* stateRe, float* stateIm, float threshold,
                               std::uint8_t* silent) noexcept {
  const auto silence = [&](std::size_t o) {
    silent[o / kLanes] = 1;
    std::fill_n(stateRe + o, kLanes, 0.0f);
    std::fill_n(stateIm + o, kLanes, 0.0f);
  };
  std::size_t i = 0;
  for (; i + 4 <= groups.size(); i += 4) {
    const std::size_t offsets[4] = {groups.offset(i), groups.offset(i + 1), groups.offset(i + 2),
                                    groups.offset(i + 3)};
    const Float4 e = groupEnergies(realWeight, imagWeight, stateRe, stateIm, offsets);
    for (std::size_t g = 0; g < 4; ++g)
      if (e[g] < threshold)
        silence(offsets[g]);
  }
  for (; i < groups.size(); ++i)
    if (groupEnergy(realWeight, imagWeight, stateRe, stateIm, groups.offset(i)) < threshold)
      silence(groups.offset(i));
}

} // namespace norva::dsp::modal
