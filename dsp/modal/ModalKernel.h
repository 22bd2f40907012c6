// The one kernel that rings damped complex modes in groups of 8: every resonator of the
// instrument (modal bank, string chorus, soundboard, action resonators, sympathetic strings)
// runs its modes through `ring`, with small policies saying what drives the modes and what is
// read from them.
//
// A mode is the complex recursion z <- p*z, z = a + ib, p = c + is:
//   a' = c*a - s*b,  b' = s*a + c*b.
// Per sample and group, in this order: the drive's `before` adds to a, the modes turn, the
// readout reads (a', b'), the drive's `after` adds to a'. The readouts accumulate into
// per-sample lanes (8 floats per sample) in the order of the groups, so the sums are the same
// however the groups are split into calls.
#pragma once

#include "dsp/Simd.h"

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
};

// Listed groups (the live ones of a resonator whose quiet groups are skipped).
struct GroupList {
  const std::size_t* offsets = nullptr;
  std::size_t count = 0;
  std::size_t offset(std::size_t i) const noexcept { return offsets[i]; }
  std::size_t size() const noexcept { return count; }
};

// ---- Drives: what enters the real parts. ----

// Free ringing.
struct NoDrive {
  struct Sample {};
  void hold(std::size_t, std::size_t) noexcept {}
  Sample sample(std::size_t) const noexcept { return {}; }
  Float8 before(std::size_t, const Sample&, Float8 a) const noexcept { return a; }
  Float8 after(std::size_t, const Sample&, Float8 a) const noexcept { return a; }
};

// A row of per-mode excitation for every sample (rows `stride` floats apart; stride 0 repeats
// one row), added before the modes turn.
struct RowDrive {
  const float* rows = nullptr;
  std::size_t stride = 0;
  std::array<std::size_t, 4> offsets{};

  struct Sample {
    const float* row;
  };
  void hold(std::size_t g, std::size_t offset) noexcept { offsets[g] = offset; }
  Sample sample(std::size_t t) const noexcept { return {rows + t * stride}; }
  Float8 before(std::size_t g, const Sample& x, Float8 a) const noexcept {
    return a + load8(x.row + offsets[g]);
  }
  Float8 after(std::size_t, const Sample&, Float8 a) const noexcept { return a; }
};

// Two driving signals, each a blend of two source rows (first * rowA[t] + second * rowB[t]),
// entering the turned real parts through per-mode weights.
struct BlendDrive {
  struct Signal {
    const float* rowA = nullptr;
    const float* rowB = nullptr;
    const float* weights = nullptr; // per mode
  };
  std::array<Signal, 2> signals{};
  float first = 0.0f;  // weight of rowA
  float second = 0.0f; // weight of rowB
  Float8 w0[4], w1[4];

  struct Sample {
    Float8 x0, x1;
  };
  void hold(std::size_t g, std::size_t offset) noexcept {
    w0[g] = load8(signals[0].weights + offset);
    w1[g] = load8(signals[1].weights + offset);
  }
  Sample sample(std::size_t t) const noexcept {
    return {splat8(first * signals[0].rowA[t] + second * signals[0].rowB[t]),
            splat8(first * signals[1].rowA[t] + second * signals[1].rowB[t])};
  }
  Float8 before(std::size_t, const Sample&, Float8 a) const noexcept { return a; }
  Float8 after(std::size_t g, const Sample& x, Float8 a) const noexcept {
    return a + w0[g] * x.x0 + w1[g] * x.x1;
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
  std::array<std::size_t, 4> offsets{};

  struct Sample {
    std::size_t t;
  };
  void hold(std::size_t g, std::size_t offset) noexcept { offsets[g] = offset; }
  Sample sample(std::size_t t) const noexcept { return {t}; }
  Float8 before(std::size_t, const Sample&, Float8 a) const noexcept { return a; }
  Float8 after(std::size_t g, const Sample& x, Float8 a) const noexcept {
    for (std::size_t k = 0; k < count; ++k)
      a = a + splat8(inputs[k].signal[x.t]) * load8(inputs[k].gains + offsets[g]);
    return a;
  }
};

// ---- Readouts: weighted sums of the new state into per-sample lanes. ----

// How a tap weighs the new state (a', b'): the imaginary part only, or both with the named
// product first (fused on CPUs with FMA).
enum class Reading { imag, imagThenReal, realThenImag };

// One weighted sum: weights per mode, lanes of 8 floats per sample that it is added into.
struct Tap {
  const float* imagWeight = nullptr;
  const float* realWeight = nullptr; // unused when reading the imaginary part only
  float* lanes = nullptr;
};

// K taps read the same way; their weights are held in registers for the whole call.
template <std::size_t K, Reading R> struct LaneTaps {
  std::array<Tap, K> taps;
  Float8 wi[K][4], wr[K][4];

  explicit LaneTaps(const std::array<Tap, K>& list) noexcept : taps(list) {}

  void hold(std::size_t g, std::size_t offset) noexcept {
    for (std::size_t k = 0; k < K; ++k) {
      wi[k][g] = load8(taps[k].imagWeight + offset);
      if constexpr (R != Reading::imag)
        wr[k][g] = load8(taps[k].realWeight + offset);
    }
  }
  template <std::size_t G>
  void read(std::size_t t, const Float8 (&a)[G], const Float8 (&b)[G]) noexcept {
    for (std::size_t k = 0; k < K; ++k) {
      float* lane = taps[k].lanes + t * kLanes;
      Float8 sum = load8(lane);
      for (std::size_t g = 0; g < G; ++g) {
        if constexpr (R == Reading::imag)
          sum += wi[k][g] * b[g];
        else if constexpr (R == Reading::imagThenReal)
          sum += wi[k][g] * b[g] + wr[k][g] * a[g];
        else
          sum += wr[k][g] * a[g] + wi[k][g] * b[g];
      }
      store8(lane, sum);
    }
  }
};

// A runtime list of taps on the imaginary part, weights read from memory.
struct ImagTapList {
  const Tap* taps = nullptr;
  std::size_t count = 0;
  std::array<std::size_t, 4> offsets{};

  void hold(std::size_t g, std::size_t offset) noexcept { offsets[g] = offset; }
  template <std::size_t G>
  void read(std::size_t t, const Float8 (&)[G], const Float8 (&b)[G]) noexcept {
    for (std::size_t k = 0; k < count; ++k) {
      float* lane = taps[k].lanes + t * kLanes;
      Float8 sum = load8(lane);
      for (std::size_t g = 0; g < G; ++g)
        sum += load8(taps[k].imagWeight + offsets[g]) * b[g];
      store8(lane, sum);
    }
  }
};

// Two readouts, the first read first.
template <class First, class Second> struct ReadBoth {
  First first;
  Second second;

  void hold(std::size_t g, std::size_t offset) noexcept {
    first.hold(g, offset);
    second.hold(g, offset);
  }
  template <std::size_t G>
  void read(std::size_t t, const Float8 (&a)[G], const Float8 (&b)[G]) noexcept {
    first.read(t, a, b);
    second.read(t, a, b);
  }
};

// ---- The kernel. ----

namespace detail {

// G groups (1..4) over `count` samples, the state held in registers.
template <std::size_t G, Turn T, class Drive, class Readout, class Groups>
inline __attribute__((always_inline)) void
ringGroups(const ModeArrays& modes, const Groups& groups, std::size_t first, Drive& drive,
           Readout& readout, std::size_t count) noexcept {
  Float8 c[G], s[G], a[G], b[G];
  for (std::size_t g = 0; g < G; ++g) {
    const std::size_t o = groups.offset(first + g);
    c[g] = load8(modes.poleRe + o);
    s[g] = load8(modes.poleIm + o);
    a[g] = load8(modes.stateRe + o);
    b[g] = load8(modes.stateIm + o);
    drive.hold(g, o);
    readout.hold(g, o);
  }
  for (std::size_t t = 0; t < count; ++t) {
    const typename Drive::Sample x = drive.sample(t);
    Float8 a1[G], b1[G];
    for (std::size_t g = 0; g < G; ++g) {
      a[g] = drive.before(g, x, a[g]);
      a1[g] = c[g] * a[g] - s[g] * b[g];
      if constexpr (T == Turn::sineFirst)
        b1[g] = s[g] * a[g] + c[g] * b[g];
      else
        b1[g] = c[g] * b[g] + s[g] * a[g];
    }
    readout.template read<G>(t, a1, b1);
    for (std::size_t g = 0; g < G; ++g) {
      a[g] = drive.after(g, x, a1[g]);
      b[g] = b1[g];
    }
  }
  for (std::size_t g = 0; g < G; ++g) {
    const std::size_t o = groups.offset(first + g);
    store8(modes.stateRe + o, a[g]);
    store8(modes.stateIm + o, b[g]);
  }
}

} // namespace detail

// Rings the given groups over `count` samples: four at a time (which hides the latency of
// the complex multiply), then the remaining one to three together. Compiled into each file
// that uses it, for its own policies, once for the baseline CPU and once for AVX2 + FMA.
template <Turn T, class Drive, class Readout, class Groups>
NORVA_HOT_KERNEL static void ring(const ModeArrays& modes, const Groups& groups, Drive drive,
                                  Readout readout, std::size_t count) noexcept {
  const std::size_t n = groups.size();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4)
    detail::ringGroups<4, T>(modes, groups, i, drive, readout, count);
  switch (n - i) {
  case 3:
    detail::ringGroups<3, T>(modes, groups, i, drive, readout, count);
    break;
  case 2:
    detail::ringGroups<2, T>(modes, groups, i, drive, readout, count);
    break;
  case 1:
    detail::ringGroups<1, T>(modes, groups, i, drive, readout, count);
    break;
  default:
    break;
  }
}

// Adds gain * the sum of each sample's 8 lanes to output[0..count).
void addLanes(const float* lanes, float gain, float* output, std::size_t count) noexcept;

// Weighted energy of one group of 8 modes: the sum of (wr^2 + wi^2) * |z|^2.
float groupEnergy(const float* realWeight, const float* imagWeight, const float* stateRe,
                  const float* stateIm, std::size_t offset) noexcept;

// Silences (zeroes) every listed group whose weighted energy is below `threshold` and marks
// it in `silent` (one flag per group, indexed by offset / 8).
void silenceQuietGroups(GroupList groups, const float* realWeight, const float* imagWeight,
                        float* stateRe, float* stateIm, float threshold,
                        std::uint8_t* silent) noexcept;

} // namespace norva::dsp::modal
