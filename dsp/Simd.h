// Eight-lane float vectors for the hot loops, and the attribute that builds a hot kernel
// three times: for the portable baseline, for AVX2 + FMA and for AVX-512 (which rounds exactly
// as the AVX2 build), one chosen when the program loads. Every per-sample loop over resonators
// works on groups of 8 floats.
#pragma once

#include <cstddef>
#include <cstring>

namespace norva::dsp {

// Eight floats processed as one value; lowered to two SSE registers on the baseline target
// and to one AVX register on x86-64-v3.
typedef float Float8 __attribute__((vector_size(32), aligned(32)));

// Lanes per vector; every float array of a bank is padded to a multiple of this.
inline constexpr std::size_t kLanes = 8;

// Rounds a count up to a whole number of 8-lane groups.
constexpr std::size_t padToLanes(std::size_t count) noexcept {
  return (count + kLanes - 1) / kLanes * kLanes;
}

// Loads 8 floats from a 32-byte aligned address.
inline Float8 load8(const float* p) noexcept {
  Float8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Stores 8 floats to a 32-byte aligned address.
inline void store8(float* p, const Float8& v) noexcept {
  std::memcpy(p, &v, sizeof v);
}

// Broadcasts one value to all lanes: lane 0 shuffled into every lane, which becomes one
// broadcast in the hot kernels' AVX2 clones (a list of eight x was assembled lane by lane).
inline Float8 splat8(float x) noexcept {
  const Float8 v{x};
  return __builtin_shufflevector(v, v, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Sum of the 8 lanes, in a fixed order (deterministic).
inline float sumLanes(const Float8& v) noexcept {
  return ((v[0] + v[4]) + (v[1] + v[5])) + ((v[2] + v[6]) + (v[3] + v[7]));
}

// Four floats as one value: one SSE register on every x86-64 CPU, for loops that the baseline
// build runs (eight-lane vectors that the baseline splits lose their registers in some loops).
typedef float Float4 __attribute__((vector_size(16)));

// Loads 4 floats from any address.
inline Float4 load4(const float* p) noexcept {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Stores 4 floats to any address.
inline void store4(float* p, const Float4& v) noexcept {
  std::memcpy(p, &v, sizeof v);
}

// Writes the 4 x 4 block whose rows start at in[0..3] transposed: its column j at out[j] (the
// rows of one signal each become the lanes of one sample each, or back).
inline void transpose4x4(const float* const (&in)[4], float* const (&out)[4]) noexcept {
  const Float4 r0 = load4(in[0]), r1 = load4(in[1]), r2 = load4(in[2]), r3 = load4(in[3]);
  const Float4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
  const Float4 t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
  const Float4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
  const Float4 t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
  store4(out[0], __builtin_shufflevector(t0, t2, 0, 1, 4, 5));
  store4(out[1], __builtin_shufflevector(t0, t2, 2, 3, 6, 7));
  store4(out[2], __builtin_shufflevector(t1, t3, 0, 1, 4, 5));
  store4(out[3], __builtin_shufflevector(t1, t3, 2, 3, 6, 7));
}

// The lane sums of 8 consecutive samples (sample t's 8 lanes at lanes[8t]), in sample order,
// each rounded exactly as sumLanes: the lanes' halves are added two samples to a vector, then
// neighbours are added pairwise twice (the same tree, done for 8 samples at once).
inline Float8 sumLanesOf8(const float* lanes) noexcept {
  // Sample k and k + 4: low halves side by side, high halves side by side, added.
  const auto halves = [lanes](std::size_t k) {
    const float* a = lanes + k * kLanes;
    const float* b = lanes + (k + 4) * kLanes;
    const Float8 low = __builtin_shufflevector(load4(a), load4(b), 0, 1, 2, 3, 4, 5, 6, 7);
    const Float8 high = __builtin_shufflevector(load4(a + 4), load4(b + 4), 0, 1, 2, 3, 4, 5, 6, 7);
    return low + high;
  };
  // Neighbours added within each half: [x0+x1, x2+x3, y0+y1, y2+y3 | x4+x5, ...].
  const auto pairs = [](Float8 x, Float8 y) {
    return __builtin_shufflevector(x, y, 0, 2, 8, 10, 4, 6, 12, 14) +
           __builtin_shufflevector(x, y, 1, 3, 9, 11, 5, 7, 13, 15);
  };
  return pairs(pairs(halves(0), halves(1)), pairs(halves(2), halves(3)));
}

// The largest magnitude among `count` floats and `floor`; NaNs are passed over. Maxima are
// exact in any order, so the floats go through eight lanes.
inline float peakOf(const float* x, std::size_t count, float floor = 0.0f) noexcept {
  const auto larger = [](Float4 a, Float4 b) { return a < b ? b : a; };
  const auto magnitude = [](Float4 v) { return v < 0.0f ? -v : v; };
  Float4 low = Float4{} + floor, high = low;
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    low = larger(low, magnitude(load4(x + i)));
    high = larger(high, magnitude(load4(x + i + 4)));
  }
  const Float4 both = larger(low, high);
  float peak = floor;
  for (std::size_t l = 0; l < 4; ++l)
    peak = peak < both[l] ? both[l] : peak;
  for (; i < count; ++i) {
    const float m = x[i] < 0.0f ? -x[i] : x[i];
    peak = peak < m ? m : peak;
  }
  return peak;
}

} // namespace norva::dsp

// Marks a hot kernel for an AVX2 + FMA build and an AVX-512 build selected at load time on CPUs
// that have them. The AVX-512 build works on the same 8-lane vectors with the same fused
// multiply-adds, so it rounds exactly as the AVX2 build; its 32 vector registers hold the
// kernels' weights that 16 registers spill. The baseline build runs on any x86-64-v2 CPU.
// ThreadSanitizer builds have the baseline only: the sanitizer instruments the clones'
// load-time resolvers, which then run before its runtime is set up and crash the program.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__) &&       \
    !defined(__SANITIZE_THREAD__)
#define NORVA_HOT_KERNEL                                                                           \
  __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define NORVA_HOT_KERNEL
#endif
