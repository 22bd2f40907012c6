/*
 * Builds one key's modes and the storage that holds them. designKeyModes takes each partial below
 * the Nyquist margin and gives every string an uncoupled pole. It couples the strings through the
 * bridge as M = diag(s) - c·J and takes M's eigenvalues and eigenvectors as the mode poles and
 * shapes, then adds one uncoupled companion mode per partial. It then derives the per-sample rest
 * poles and the strike weights with every string struck. forEachArray fixes the array order that
 * storageBytes, placeIn and allocate all rely on, assign copies only the in-use lanes, and
 * tableRestLogs is optional after a design.
 */
#include "piano/strings/KeyModes.h"

#include "dsp/MathConstants.h"
#include "dsp/Simd.h"
#include "piano/strings/NoteHash.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norva::piano {

using Complex = std::complex<double>;

namespace {

using dsp::pi;

// Roots of the monic cubic with coefficients (1, c2, c1, c0) by the Durand-Kerner iteration.
std::array<Complex, 3> cubicRoots(Complex c2, Complex c1, Complex c0, std::array<Complex, 3> z) {
  // Horner evaluation of the monic cubic z^3 + c2 z^2 + c1 z + c0.
  const auto p = [&](Complex x) { return ((x + c2) * x + c1) * x + c0; };
  // Each root moves by p(z_i) / prod_{j≠i}(z_i - z_j), in place, so later roots in a sweep already
  // see the updated ones. Iteration stops after 60 sweeps or once no correction exceeds 1e-12.
  // Equal starting guesses would divide by zero, and the caller rejects non-finite roots.
  for (int sweep = 0; sweep < 60; ++sweep) {
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) {
      Complex denominator = 1.0;
      for (int j = 0; j < 3; ++j)
        if (j != i)
          denominator *= z[i] - z[j];
      const Complex correction = p(z[i]) / denominator;
      z[i] -= correction;
      largest = std::max(largest, std::abs(correction));
    }
    if (largest < 1e-12)
      break;
  }
  return z;
}

// Sum of moduli: a cheap size measure for picking the best-conditioned row or candidate.
double sumModuli(std::span<const Complex> v) {
  double s = 0.0;
  for (const Complex& x : v)
    s += std::abs(x);
  return s;
}

// Plain bilinear cross product with no conjugation, so the result has a zero plain dot product
// with both a and b.
std::array<Complex, 3> cross(const std::array<Complex, 3>& a, const std::array<Complex, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A null vector of M - lambda*I for M = diag(s) - c*J (J all ones), m strings, unnormalised.
std::array<Complex, 3> nullVector(int m, const std::array<Complex, 3>& s, Complex c,
                                  Complex lambda) {
  // A single string's only mode is that string.
  if (m == 1)
    return {1.0, 0.0, 0.0};
  std::array<std::array<Complex, 3>, 3> rows{};
  for (int r = 0; r < m; ++r)
    for (int k = 0; k < m; ++k)
      rows[r][k] = (r == k ? s[r] - lambda : Complex(0.0)) - c;
  // The matrix is singular at an eigenvalue, so (-row[1], row[0]) annihilates either row; e.g. row
  // (a, b) gives a·(-b) + b·a = 0. The larger row is taken so a near-zero row cannot give a
  // near-zero vector.
  if (m == 2) {
    const auto& row =
        sumModuli({rows[0].data(), 2}) >= sumModuli({rows[1].data(), 2}) ? rows[0] : rows[1];
    return {-row[1], row[0], 0.0};
  }
  // At rank 2, the cross of any two independent rows is orthogonal to all three rows; the largest
  // of the three pairings is the best conditioned.
  const std::array<std::array<Complex, 3>, 3> candidates{
      cross(rows[0], rows[1]), cross(rows[0], rows[2]), cross(rows[1], rows[2])};
  std::size_t best = 0;
  for (std::size_t i = 1; i < 3; ++i)
    if (sumModuli(candidates[i]) > sumModuli(candidates[best]))
      best = i;
  return candidates[best];
}

} // namespace

// This order is the storage layout: storageBytes and placeIn both walk it, so they must agree. The
// partial arrays always take kMaxPartials, and eigen takes three entries per mode.
template <typename F> void KeyModes::forEachArray(std::size_t modes, F&& f) {
  f(poles, modes);
  f(damperWeight, modes);
  f(eigen, modes * 3);
  f(eigenNorm, modes);
  f(partialLevel, kMaxPartials);
  f(partialTap, kMaxPartials);
  f(partialIndex, modes);
  f(companion, modes);
  for (auto* buffer : {&outputIm, &outputRe, &glideWeight, &phaseStep, &restRe, &restIm, &inputRe,
                       &inputIm, &tapIm, &tapRe})
    f(*buffer, modes);
  f(restLog, modes);
}

std::size_t KeyModes::storageBytes(std::size_t modes) noexcept {
  std::size_t sum = 0;
  // A throwaway instance only supplies the buffer types for sizing; nothing is carved.
  KeyModes layout;
  layout.forEachArray(modes, [&sum](auto& buffer, std::size_t count) {
    sum += dsp::AlignedBlock::bytesFor(buffer, count);
  });
  return sum;
}

void KeyModes::allocate() {
  storage.allocateZeroed(storageBytes());
  placeIn(storage);
  // Damper weights start at 1 over the whole capacity.
  std::fill_n(damperWeight.data(), kMaxModes, 1.0);
}

void KeyModes::placeIn(dsp::AlignedBlock& block, std::size_t modes) noexcept {
  forEachArray(modes, [&block](auto& buffer, std::size_t count) { block.carve(buffer, count); });
  hasRestLogs = false;
  // Counts are reset so nothing in the uninitialised arrays is read before a design or an assign.
  modeCount = paddedCount = 0;
}

void KeyModes::assign(const KeyModes& other) noexcept {
  modeCount = other.modeCount;
  paddedCount = other.paddedCount;
  stringCount = other.stringCount;
  companionLevel = other.companionLevel;
  damperRate = other.damperRate;
  glideCoefficient = other.glideCoefficient;
  // paddedCount lanes are copied, padding included; the caller must give this instance at least
  // that capacity.
  const std::size_t n = paddedCount;
  std::copy_n(other.poles.data(), n, poles.data());
  std::copy_n(other.damperWeight.data(), n, damperWeight.data());
  std::copy_n(other.eigen.data(), n * 3, eigen.data());
  std::copy_n(other.eigenNorm.data(), n, eigenNorm.data());
  std::copy_n(other.partialLevel.data(), kMaxPartials, partialLevel.data());
  std::copy_n(other.partialTap.data(), kMaxPartials, partialTap.data());
  std::copy_n(other.partialIndex.data(), n, partialIndex.data());
  std::copy_n(other.companion.data(), n, companion.data());
  for (auto [to, from] : {std::pair{&outputIm, &other.outputIm},
                          {&outputRe, &other.outputRe},
                          {&glideWeight, &other.glideWeight},
                          {&phaseStep, &other.phaseStep},
                          {&restRe, &other.restRe},
                          {&restIm, &other.restIm},
                          {&inputRe, &other.inputRe},
                          {&inputIm, &other.inputIm},
                          {&tapIm, &other.tapIm},
                          {&tapRe, &other.tapRe}})
    std::copy_n(from->data(), n, to->data());
  hasRestLogs = other.hasRestLogs;
  if (hasRestLogs)
    std::copy_n(other.restLog.data(), n, restLog.data());
}

void tableRestLogs(KeyModes& modes) noexcept {
  for (std::size_t i = 0; i < modes.paddedCount; ++i) {
    const Complex z(modes.restRe[i], modes.restIm[i]);
    // The principal logarithm; a zero pole (such as a padding lane) keeps 0.
    modes.restLog[i] = std::abs(z) > 0.0 ? std::log(z) : Complex(0.0);
  }
  modes.hasRestLogs = true;
}

Complex dampedPole(Complex lambda, double damperWeight, double engagement, double damperRate,
                   double sampleTime) noexcept {
  // The damper lowers only the decay rate. E.g. Re(lambda) = -2, weight 1, engagement 0.5, rate 10
  // gives a real exponent of -7·T, while the frequency stays Im(lambda)·T.
  return std::exp(Complex(sampleTime * (lambda.real() - damperWeight * engagement * damperRate),
                          sampleTime * lambda.imag()));
}

void strikeWeights(const KeyModes& modes, std::size_t j, int struck, double sampleTime,
                   float& inputRe, float& inputIm, float& tapIm, float& tapRe) noexcept {
  const std::size_t p = modes.partialIndex[j];
  // A companion mode takes the partial level times companionLevel, on its real input only, and is
  // never tapped.
  if (modes.companion[j] != 0) {
    inputRe = static_cast<float>(modes.partialLevel[p] * sampleTime * modes.companionLevel);
    inputIm = 0.0f;
    tapIm = tapRe = 0.0f;
    return;
  }
  // The force is split evenly over the struck strings and projected onto the mode through its
  // eigenvector divided by v^T v; struck must be at least 1.
  Complex sum = 0.0;
  for (int k = 0; k < struck; ++k)
    sum += modes.eigen[j * 3 + static_cast<std::size_t>(k)];
  const double g = modes.partialLevel[p] * sampleTime / struck;
  const Complex in = g * sum / modes.eigenNorm[j];
  inputRe = static_cast<float>(in.real());
  inputIm = static_cast<float>(in.imag());
  const double o = static_cast<double>(modes.partialTap[p]) / struck;
  tapIm = static_cast<float>(o * sum.real());
  tapRe = static_cast<float>(o * sum.imag());
}

void designKeyModes(KeyModes& modes, double sampleTime, const NoteParameters& note,
                    const Voicing& voicing, std::span<const double> detuneCents,
                    std::span<const std::complex<float>> coupling,
                    std::span<const float> levels) noexcept {
  // Limited to 1..3 strings because eigen holds three components per mode.
  const int m = std::clamp(note.stringCount, 1, 3);
  modes.hasRestLogs = false;
  modes.stringCount = m;
  modes.companionLevel = note.companionLevel;

  const double B = note.inharmonicity * voicing.inharmonicity;
  const double sigma1 = note.fundamentalDecay / voicing.sustain;
  const double b2 = note.frequencyDamping * voicing.trebleDamping;
  const double L = note.length;
  const double halfAngle = pi * note.hammerWidth * voicing.hammerWidth / (2.0 * L);
  const double T = note.tension;
  const double mu = note.linearDensity;
  const double f = note.frequency;
  // In rad/s. At 48 kHz this is 0.98·24000 = 23520 Hz, and the margin below stops partials whose
  // frequency 12 cents higher, 2^(1/100), reaches it: fn ≥ 23520 / 1.00696 ≈ 23357 Hz.
  const double nyquistLimit = 0.98 * pi / sampleTime;
  const double twelveCents = std::pow(2.0, 1.0 / 100.0);

  std::size_t j = 0;
  const int partials = std::min(note.partialCount, static_cast<int>(KeyModes::kMaxPartials));
  int n = 1;
  // Whether the loop breaks or runs out, n - 1 partials have been built when it ends.
  for (; n <= partials; ++n) {
    const double fn = partialFrequency(f, B, n);
    const double wn = 2.0 * pi * fn;
    if (wn * twelveCents >= nyquistLimit)
      break;
    const double na = n * halfAngle;
    // Excitation of partial n: the mode shape at the strike point times sinc of the hammer's
    // half-width angle.
    const double phi = std::sin(n * pi * note.strikePosition) * std::sin(na) / na;
    // Loss grows with the square of frequency above the fundamental.
    const double sigma = sigma1 + b2 * (fn * fn - f * f);
    Complex c = static_cast<std::size_t>(n - 1) < coupling.size()
                    ? Complex(coupling[static_cast<std::size_t>(n - 1)])
                    : Complex(defaultBridgeCoupling(fn));
    c *= voicing.coupling;

    std::array<Complex, 3> s{};
    for (int k = 0; k < m; ++k) {
      const double detune = static_cast<std::size_t>(k) < detuneCents.size()
                                ? detuneCents[static_cast<std::size_t>(k)]
                                : 0.0;
      // A deterministic per-note jitter of up to ±0.05 cents per string and partial, plus 0.001·k
      // rad/s. The latter separates strings even at zero detune, so the cubic's roots start apart.
      const double h = noteHash(note.note, n * 78.233 + k * 37.719);
      s[k] = Complex(-sigma, wn * std::pow(2.0, (detune + 0.1 * (h - 0.5)) / 1200.0) + 0.001 * k);
    }

    std::array<Complex, 3> lambda{};
    if (m == 1) {
      lambda[0] = s[0] - c;
    } else if (m == 2) {
      // Roots of (s0 - c - λ)(s1 - c - λ) - c² = 0.
      const Complex root = std::sqrt((s[0] - s[1]) * (s[0] - s[1]) + 4.0 * c * c);
      lambda[0] = ((s[0] - c) + (s[1] - c) + root) / 2.0;
      lambda[1] = ((s[0] - c) + (s[1] - c) - root) / 2.0;
    } else {
      // det(lambda*I - M) = prod(lambda - s_k) + c * sum_k prod_{j != k}(lambda - s_j).
      const Complex e1 = s[0] + s[1] + s[2];
      const Complex e2 = s[0] * s[1] + s[0] * s[2] + s[1] * s[2];
      const Complex e3 = s[0] * s[1] * s[2];
      const Complex mean = e1 / 3.0;
      // The expansion gives λ³ + (3c - e1)λ² + (e2 - 2c·e1)λ + (c·e2 - e3). The guesses are nudged
      // by distinct imaginary offsets so no two coincide.
      lambda = cubicRoots(3.0 * c - e1, e2 - 2.0 * c * e1, c * e2 - e3,
                          {mean - 3.0 * c + Complex(0.0, 0.1), s[1] + Complex(0.0, 0.05),
                           s[2] - Complex(0.0, 0.05)});
    }
    // Coupled poles are kept only if finite and decaying at least as fast as the uncoupled strings
    // (within 1e-7·wn). Otherwise the strings stay uncoupled with c = 0.
    bool valid = true;
    for (int k = 0; k < m; ++k)
      valid = valid && std::isfinite(lambda[k].real()) && std::isfinite(lambda[k].imag()) &&
              lambda[k].real() <= -sigma + 1e-7 * wn;
    if (!valid) {
      lambda = s;
      c = 0.0;
    }

    const std::size_t p = static_cast<std::size_t>(n - 1);
    modes.partialLevel[p] = phi / (0.5 * L * mu * wn);
    modes.partialTap[p] = static_cast<float>(phi);
    // T·nπ/L with alternating sign (positive for n = 1, negative for n = 2), scaled by the board's
    // level when given.
    double weight = ((n - 1) % 2 == 0 ? 1.0 : -1.0) * T * n * pi / L;
    if (p < levels.size())
      weight *= levels[p];
    const double efficiency = damperEfficiency(note, n);
    const double modeShape = (n * pi / L) * (n * pi / L);

    // Each partial takes m string modes plus one companion, so 3 strings × 128 partials fill
    // exactly kMaxModes = 512.
    for (int k = 0; k < m; ++k, ++j) {
      std::array<Complex, 3> v = nullVector(m, s, c, lambda[k]);
      Complex vv = 0.0;
      double power = 0.0;
      Complex sum = 0.0;
      for (int i = 0; i < m; ++i) {
        vv += v[i] * v[i];
        power += std::norm(v[i]);
      }
      // vv is the unconjugated v^T v that strikeWeights divides by. A vv near zero relative to the
      // power would blow the input up, so the mode is zeroed instead, with vv = 1.
      if (power == 0.0 || std::abs(vv) < 1e-6 * power) {
        v = {};
        vv = 1.0;
        power = 0.0;
      }
      for (int i = 0; i < m; ++i)
        sum += v[i];
      modes.poles[j] = lambda[k];
      for (int i = 0; i < 3; ++i)
        modes.eigen[j * 3 + i] = v[i];
      modes.eigenNorm[j] = vv;
      modes.damperWeight[j] = efficiency;
      modes.glideWeight[j] = static_cast<float>(modeShape * power / m);
      modes.outputIm[j] = static_cast<float>(weight * sum.real());
      modes.outputRe[j] = static_cast<float>(weight * sum.imag());
      modes.partialIndex[j] = static_cast<std::uint16_t>(p);
      modes.companion[j] = 0;
    }

    // The companion decays like the strings and sits 0.05 to 0.35 Hz above the partial; its eigen
    // stays zero because strikeWeights takes its companion branch.
    const double g = noteHash(note.note, n * 78.233 + 264.033);
    modes.poles[j] = Complex(-sigma, wn + 2.0 * pi * (0.2 + 0.3 * (g - 0.5)));
    for (int i = 0; i < 3; ++i)
      modes.eigen[j * 3 + i] = 0.0;
    modes.eigenNorm[j] = 1.0;
    modes.damperWeight[j] = efficiency;
    modes.glideWeight[j] = static_cast<float>(modeShape);
    modes.outputIm[j] = static_cast<float>(weight);
    modes.outputRe[j] = 0.0f;
    modes.partialIndex[j] = static_cast<std::uint16_t>(p);
    modes.companion[j] = 1;
    ++j;
  }

  // Partials above the last one built (n - 1 of them were) weigh nothing: every value a copy
  // reads is written here.
  std::fill(modes.partialLevel.data() + (n - 1), modes.partialLevel.data() + KeyModes::kMaxPartials,
            0.0);
  std::fill(modes.partialTap.data() + (n - 1), modes.partialTap.data() + KeyModes::kMaxPartials,
            0.0f);
  modes.modeCount = j;
  // Rounded up to whole 8-lane groups.
  modes.paddedCount = dsp::padToLanes(j);
  // With no damper the rate is 0, so engagement never changes a pole.
  modes.damperRate = note.hasDamper ? note.damperDecay : 0.0;
  modes.glideCoefficient = note.axialStiffness / (16.0 * T);
  // Rest poles use engagement 0, and phaseStep holds the per-sample angle that a glide scales.
  for (std::size_t i = 0; i < j; ++i) {
    const Complex z =
        dampedPole(modes.poles[i], modes.damperWeight[i], 0.0, modes.damperRate, sampleTime);
    modes.restRe[i] = static_cast<float>(z.real());
    modes.restIm[i] = static_cast<float>(z.imag());
    modes.phaseStep[i] = static_cast<float>(sampleTime * modes.poles[i].imag());
    strikeWeights(modes, i, m, sampleTime, modes.inputRe[i], modes.inputIm[i], modes.tapIm[i],
                  modes.tapRe[i]);
  }
  // The lanes that pad the last group carry nothing.
  for (std::size_t i = j; i < modes.paddedCount; ++i) {
    for (auto* buffer :
         {&modes.outputIm, &modes.outputRe, &modes.glideWeight, &modes.phaseStep, &modes.restRe,
          &modes.restIm, &modes.inputRe, &modes.inputIm, &modes.tapIm, &modes.tapRe})
      (*buffer)[i] = 0.0f;
    modes.poles[i] = 0.0;
    for (std::size_t k = 0; k < 3; ++k)
      modes.eigen[i * 3 + k] = 0.0;
    // A norm of 1 and zero poles and weights keep the padding lanes finite and silent, and their
    // rest logs become 0.
    modes.eigenNorm[i] = 1.0;
    modes.damperWeight[i] = 1.0;
    modes.companion[i] = 1;
    modes.partialIndex[i] = 0;
  }
}

} // namespace norva::piano
