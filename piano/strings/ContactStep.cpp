// Compiled without floating-point contraction (see CMakeLists.txt): every product and fused
// multiply-add below is written out, in the order the modal kernel's x86-64-v3 build rounds
// them when the strings step one sample, so both give the same numbers.
#include "piano/strings/ContactStep.h"

#include "dsp/Simd.h"

#include <cstring>

// The modal kernel picks its x86-64-v3 build on CPUs that have it; the fused step mirrors that
// build, so it runs only where the kernel is built twice and the CPU would take that build.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__)
#define NORVA_CONTACT_FUSED 1
#include <immintrin.h>
#else
#define NORVA_CONTACT_FUSED 0
#endif

namespace norva::piano::contact {

#if NORVA_CONTACT_FUSED

namespace {

float sumOf(__m256 v) noexcept {
  dsp::Float8 lanes;
  std::memcpy(&lanes, &v, sizeof lanes);
  return dsp::sumLanes(lanes);
}

// a' = c a - s b and b' = s a + c b with the products s b and c b rounded; a readout
// w_i b' + w_r a' with w_r a' rounded, added to its sum.
template <bool Push, bool Output>
__attribute__((target("arch=x86-64-v3"))) StepSums stepWide(const StepArrays& m,
                                                            float force) noexcept {
  const __m256 f = _mm256_set1_ps(force);
  __m256 output = _mm256_setzero_ps();
  __m256 tap = _mm256_setzero_ps();
  for (std::size_t j = 0; j < m.count; j += dsp::kLanes) {
    __m256 a = _mm256_load_ps(m.stateRe + j);
    __m256 b = _mm256_load_ps(m.stateIm + j);
    if constexpr (Push) {
      a = _mm256_add_ps(a, _mm256_mul_ps(f, _mm256_load_ps(m.inputRe + j)));
      b = _mm256_add_ps(b, _mm256_mul_ps(f, _mm256_load_ps(m.inputIm + j)));
    }
    const __m256 c = _mm256_load_ps(m.poleRe + j);
    const __m256 s = _mm256_load_ps(m.poleIm + j);
    const __m256 a1 = _mm256_fmsub_ps(c, a, _mm256_mul_ps(s, b));
    const __m256 b1 = _mm256_fmadd_ps(s, a, _mm256_mul_ps(c, b));
    if constexpr (Output)
      output =
          _mm256_add_ps(output, _mm256_fmadd_ps(b1, _mm256_load_ps(m.outputIm + j),
                                                _mm256_mul_ps(a1, _mm256_load_ps(m.outputRe + j))));
    tap = _mm256_add_ps(tap, _mm256_fmadd_ps(b1, _mm256_load_ps(m.tapIm + j),
                                             _mm256_mul_ps(a1, _mm256_load_ps(m.tapRe + j))));
    _mm256_store_ps(m.stateRe + j, a1);
    _mm256_store_ps(m.stateIm + j, b1);
  }
  StepSums sums;
  if constexpr (Output)
    sums.output = sumOf(output);
  sums.tap = sumOf(tap);
  return sums;
}

} // namespace

bool available() noexcept {
  // Reads the CPU model the runtime filled in at load: no lock, no first-call guard.
  return __builtin_cpu_supports("x86-64-v3") != 0;
}

StepSums step(const StepArrays& arrays, bool push, float force, bool readOutput) noexcept {
  if (push)
    return readOutput ? stepWide<true, true>(arrays, force) : stepWide<true, false>(arrays, force);
  return readOutput ? stepWide<false, true>(arrays, force) : stepWide<false, false>(arrays, force);
}

#else

bool available() noexcept {
  return false;
}

StepSums step(const StepArrays&, bool, float, bool) noexcept {
  return {};
}

#endif

} // namespace norva::piano::contact
