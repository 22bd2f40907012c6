#include "piano/strings/PianoChorus.h"

#include "dsp/MathConstants.h"
#include "dsp/Simd.h"
#include "dsp/modal/ModalKernel.h"
#include "piano/strings/NoteHash.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norva::piano {

using dsp::Float8;
using dsp::kLanes;
using dsp::load8;
using dsp::store8;
using dsp::modal::NoDrive;
using dsp::modal::Reading;
using dsp::modal::Tap;
using dsp::modal::Turn;
using Complex = std::complex<double>;
// The bridge force (and the hammer's tap) read from both parts of every mode.
using OutputTap = dsp::modal::LaneTaps<1, Reading::imagThenReal>;
using OutputAndTap = dsp::modal::LaneTaps<2, Reading::imagThenReal>;

namespace {

using dsp::pi;
// Longest stretch of samples rendered per pass over the modes.
constexpr std::size_t kChunk = 64;
// A group of 8 modes whose weighted energy falls below this is silenced and skipped.
constexpr float kSilentEnergy = 1e-9f;

// Roots of the monic cubic with coefficients (1, c2, c1, c0) by the Durand-Kerner iteration.
std::array<Complex, 3> cubicRoots(Complex c2, Complex c1, Complex c0, std::array<Complex, 3> z) {
  const auto p = [&](Complex x) { return ((x + c2) * x + c1) * x + c0; };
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

double sumModuli(std::span<const Complex> v) {
  double s = 0.0;
  for (const Complex& x : v)
    s += std::abs(x);
  return s;
}

std::array<Complex, 3> cross(const std::array<Complex, 3>& a, const std::array<Complex, 3>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A null vector of M - lambda*I for M = diag(s) - c*J (J all ones), m strings, unnormalised.
std::array<Complex, 3> nullVector(int m, const std::array<Complex, 3>& s, Complex c,
                                  Complex lambda) {
  if (m == 1)
    return {1.0, 0.0, 0.0};
  std::array<std::array<Complex, 3>, 3> rows{};
  for (int r = 0; r < m; ++r)
    for (int k = 0; k < m; ++k)
      rows[r][k] = (r == k ? s[r] - lambda : Complex(0.0)) - c;
  if (m == 2) {
    const auto& row =
        sumModuli({rows[0].data(), 2}) >= sumModuli({rows[1].data(), 2}) ? rows[0] : rows[1];
    return {-row[1], row[0], 0.0};
  }
  const std::array<std::array<Complex, 3>, 3> candidates{
      cross(rows[0], rows[1]), cross(rows[0], rows[2]), cross(rows[1], rows[2])};
  std::size_t best = 0;
  for (std::size_t i = 1; i < 3; ++i)
    if (sumModuli(candidates[i]) > sumModuli(candidates[best]))
      best = i;
  return candidates[best];
}

} // namespace

void PianoChorus::prepare(double sampleRate) {
  sampleTime = 1.0 / sampleRate;
  poles.allocate(kMaxModes);
  damperWeight.allocate(kMaxModes);
  std::fill_n(damperWeight.data(), kMaxModes, 1.0);
  eigen.allocate(kMaxModes * 3);
  eigenNorm.allocate(kMaxModes);
  partialLevel.allocate(kMaxPartials);
  partialTap.allocate(kMaxPartials);
  partialIndex.allocate(kMaxModes);
  companion.allocate(kMaxModes);
  for (auto* buffer :
       {&poleRe, &poleIm, &baseRe, &baseIm, &phaseStep, &glideWeight, &stateRe, &stateIm, &strikeRe,
        &strikeIm, &inputRe, &inputIm, &outputIm, &outputRe, &tapIm, &tapRe, &subRe, &subIm})
    buffer->allocate(kMaxModes);
  scratch.allocate(kChunk * kLanes);
  groupSilent.allocate(kMaxModes / kLanes);
  modeCount = paddedCount = 0;
  stringCount = struckCount = 1;
  damperEngagement = -1.0;
  glide = glideSmoothed = 0.0;
  striking = false;
  lastTap = 0.0f;
}

void PianoChorus::reset() noexcept {
  stateRe.clear();
  stateIm.clear();
  striking = false;
  lastTap = 0.0f;
}

void PianoChorus::configure(const NoteParameters& note, const Voicing& voicing,
                            std::span<const double> detuneCents,
                            std::span<const std::complex<float>> coupling,
                            std::span<const float> levels) noexcept {
  const int m = std::clamp(note.stringCount, 1, 3);
  stringCount = struckCount = m;
  companionLevel = note.companionLevel;
  for (auto* buffer : {&inputRe, &inputIm, &outputIm, &outputRe, &tapIm, &tapRe, &glideWeight,
                       &phaseStep, &poleRe, &poleIm, &baseRe, &baseIm})
    buffer->clear();

  const double B = note.inharmonicity * voicing.inharmonicity;
  const double sigma1 = note.fundamentalDecay / voicing.sustain;
  const double b2 = note.frequencyDamping * voicing.trebleDamping;
  const double L = note.length;
  const double halfAngle = pi * note.hammerWidth * voicing.hammerWidth / (2.0 * L);
  const double T = note.tension;
  const double mu = note.linearDensity;
  const double f = note.frequency;
  const double nyquistLimit = 0.98 * pi / sampleTime;
  const double twelveCents = std::pow(2.0, 1.0 / 100.0);

  std::size_t j = 0;
  const int partials = std::min(note.partialCount, static_cast<int>(kMaxPartials));
  for (int n = 1; n <= partials; ++n) {
    const double fn = partialFrequency(f, B, n);
    const double wn = 2.0 * pi * fn;
    if (wn * twelveCents >= nyquistLimit)
      break;
    const double na = n * halfAngle;
    const double phi = std::sin(n * pi * note.strikePosition) * std::sin(na) / na;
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
      const double h = noteHash(note.note, n * 78.233 + k * 37.719);
      s[k] = Complex(-sigma, wn * std::pow(2.0, (detune + 0.1 * (h - 0.5)) / 1200.0) + 0.001 * k);
    }

    std::array<Complex, 3> lambda{};
    if (m == 1) {
      lambda[0] = s[0] - c;
    } else if (m == 2) {
      const Complex root = std::sqrt((s[0] - s[1]) * (s[0] - s[1]) + 4.0 * c * c);
      lambda[0] = ((s[0] - c) + (s[1] - c) + root) / 2.0;
      lambda[1] = ((s[0] - c) + (s[1] - c) - root) / 2.0;
    } else {
      // det(lambda*I - M) = prod(lambda - s_k) + c * sum_k prod_{j != k}(lambda - s_j).
      const Complex e1 = s[0] + s[1] + s[2];
      const Complex e2 = s[0] * s[1] + s[0] * s[2] + s[1] * s[2];
      const Complex e3 = s[0] * s[1] * s[2];
      const Complex mean = e1 / 3.0;
      lambda = cubicRoots(3.0 * c - e1, e2 - 2.0 * c * e1, c * e2 - e3,
                          {mean - 3.0 * c + Complex(0.0, 0.1), s[1] + Complex(0.0, 0.05),
                           s[2] - Complex(0.0, 0.05)});
    }
    bool valid = true;
    for (int k = 0; k < m; ++k)
      valid = valid && std::isfinite(lambda[k].real()) && std::isfinite(lambda[k].imag()) &&
              lambda[k].real() <= -sigma + 1e-7 * wn;
    if (!valid) {
      lambda = s;
      c = 0.0;
    }

    const std::size_t p = static_cast<std::size_t>(n - 1);
    partialLevel[p] = phi / (0.5 * L * mu * wn);
    partialTap[p] = static_cast<float>(phi);
    double weight = ((n - 1) % 2 == 0 ? 1.0 : -1.0) * T * n * pi / L;
    if (p < levels.size())
      weight *= levels[p];
    const double efficiency = damperEfficiency(note, n);
    const double modeShape = (n * pi / L) * (n * pi / L);

    for (int k = 0; k < m; ++k, ++j) {
      std::array<Complex, 3> v = nullVector(m, s, c, lambda[k]);
      Complex vv = 0.0;
      double power = 0.0;
      Complex sum = 0.0;
      for (int i = 0; i < m; ++i) {
        vv += v[i] * v[i];
        power += std::norm(v[i]);
      }
      if (power == 0.0 || std::abs(vv) < 1e-6 * power) {
        v = {};
        vv = 1.0;
        power = 0.0;
      }
      for (int i = 0; i < m; ++i)
        sum += v[i];
      poles[j] = lambda[k];
      for (int i = 0; i < 3; ++i)
        eigen[j * 3 + i] = v[i];
      eigenNorm[j] = vv;
      damperWeight[j] = efficiency;
      glideWeight[j] = static_cast<float>(modeShape * power / m);
      outputIm[j] = static_cast<float>(weight * sum.real());
      outputRe[j] = static_cast<float>(weight * sum.imag());
      partialIndex[j] = static_cast<std::uint16_t>(p);
      companion[j] = 0;
    }

    const double g = noteHash(note.note, n * 78.233 + 264.033);
    poles[j] = Complex(-sigma, wn + 2.0 * pi * (0.2 + 0.3 * (g - 0.5)));
    for (int i = 0; i < 3; ++i)
      eigen[j * 3 + i] = 0.0;
    eigenNorm[j] = 1.0;
    damperWeight[j] = efficiency;
    glideWeight[j] = static_cast<float>(modeShape);
    outputIm[j] = static_cast<float>(weight);
    outputRe[j] = 0.0f;
    partialIndex[j] = static_cast<std::uint16_t>(p);
    companion[j] = 1;
    ++j;
  }

  // Slots that are no longer in use keep no vibration.
  for (std::size_t i = j; i < modeCount; ++i)
    stateRe[i] = stateIm[i] = 0.0f;
  modeCount = j;
  paddedCount = dsp::padToLanes(modeCount);
  damperRate = note.hasDamper ? note.damperDecay : 0.0;
  damperEngagement = 0.0;
  glide = glideSmoothed = 0.0;
  glideCoefficient = note.axialStiffness / (16.0 * T);
  for (std::size_t i = 0; i < modeCount; ++i)
    updatePole(i);
  updateGains();
  std::fill_n(groupSilent.data(), groupSilent.size(), std::uint8_t{0});
}

void PianoChorus::setStruckStrings(int count) noexcept {
  const int clamped = std::clamp(count, 1, stringCount);
  if (clamped == struckCount)
    return;
  struckCount = clamped;
  updateGains();
}

void PianoChorus::updateGains() noexcept {
  const int n = struckCount;
  for (std::size_t j = 0; j < modeCount; ++j) {
    const std::size_t p = partialIndex[j];
    if (companion[j] != 0) {
      inputRe[j] = static_cast<float>(partialLevel[p] * sampleTime * companionLevel);
      inputIm[j] = 0.0f;
      tapIm[j] = tapRe[j] = 0.0f;
      continue;
    }
    Complex sum = 0.0;
    for (int k = 0; k < n; ++k)
      sum += eigen[j * 3 + static_cast<std::size_t>(k)];
    const double g = partialLevel[p] * sampleTime / n;
    const Complex in = g * sum / eigenNorm[j];
    inputRe[j] = static_cast<float>(in.real());
    inputIm[j] = static_cast<float>(in.imag());
    const double o = static_cast<double>(partialTap[p]) / n;
    tapIm[j] = static_cast<float>(o * sum.real());
    tapRe[j] = static_cast<float>(o * sum.imag());
  }
}

void PianoChorus::updatePole(std::size_t j) noexcept {
  const Complex lambda = poles[j];
  const Complex z = std::exp(
      Complex(sampleTime * (lambda.real() - damperWeight[j] * damperEngagement * damperRate),
              sampleTime * lambda.imag()));
  poleRe[j] = baseRe[j] = static_cast<float>(z.real());
  poleIm[j] = baseIm[j] = static_cast<float>(z.imag());
  phaseStep[j] = static_cast<float>(sampleTime * lambda.imag());
  // Keep a glide in force: the pole is always the base pole turned by the current glide.
  if (glide != 0.0) {
    const float w = static_cast<float>(glide) * phaseStep[j];
    const float k = 1.0f - 0.5f * w * w;
    poleRe[j] = k * baseRe[j] - w * baseIm[j];
    poleIm[j] = k * baseIm[j] + w * baseRe[j];
  }
}

void PianoChorus::setDamperEngagement(double engagement, bool settled) noexcept {
  const double change = std::abs(engagement - damperEngagement);
  // Small steps on the way are gathered; the end of the travel is always taken.
  if (change == 0.0 || (change < 0.005 && !settled))
    return;
  damperEngagement = engagement;
  for (std::size_t j = 0; j < modeCount; ++j)
    updatePole(j);
}

void PianoChorus::updateGlide(std::size_t samples) noexcept {
  double sum = 0.0;
  for (std::size_t j = 0; j < modeCount; ++j)
    sum += static_cast<double>(glideWeight[j]) * (static_cast<double>(stateRe[j]) * stateRe[j] +
                                                  static_cast<double>(stateIm[j]) * stateIm[j]);
  const double E = glideCoefficient * sum;
  // The glide saturates at 0.3 % and is smoothed by 15 % per 256 samples, whatever the
  // length of the block.
  const double follow =
      samples == kGlideBlock
          ? 0.15
          : 1.0 - std::pow(0.85, static_cast<double>(samples) / static_cast<double>(kGlideBlock));
  glideSmoothed += follow * (std::min(E, 0.003) - glideSmoothed);
  double target = glideSmoothed;
  if (glideSmoothed < 6e-5) {
    if (glide == 0.0)
      return;
    target = 0.0;
  } else if (std::abs(glideSmoothed - glide) < 2e-5) {
    return;
  }
  glide = target;
  const float g = static_cast<float>(glide);
  for (std::size_t j = 0; j < modeCount; ++j) {
    const float w = g * phaseStep[j];
    const float k = 1.0f - 0.5f * w * w;
    poleRe[j] = k * baseRe[j] - w * baseIm[j];
    poleIm[j] = k * baseIm[j] + w * baseRe[j];
  }
}

void PianoChorus::beginStrike() noexcept {
  std::copy_n(stateRe.data(), kMaxModes, strikeRe.data());
  std::copy_n(stateIm.data(), kMaxModes, strikeIm.data());
  striking = true;
  lastTap = 0.0f;
}

float PianoChorus::advance() noexcept {
  return advanceWith(poleRe.data(), poleIm.data());
}

float PianoChorus::advanceSubstep() noexcept {
  return advanceWith(subRe.data(), subIm.data());
}

float PianoChorus::advanceWith(const float* re, const float* im) noexcept {
  // One sample over every group; returns the output and tap sums of the given state.
  const dsp::modal::GroupRange groups{0, paddedCount / kLanes};
  float* lanes = scratch.data();
  const auto step = [&](float* stRe, float* stIm) noexcept {
    std::fill_n(lanes, 2 * kLanes, 0.0f);
    dsp::modal::ring<Turn::sineFirst>(
        {re, im, stRe, stIm}, groups, NoDrive{},
        OutputAndTap({Tap{outputIm.data(), outputRe.data(), lanes},
                      Tap{tapIm.data(), tapRe.data(), lanes + kLanes}}),
        1);
    return std::array<float, 2>{dsp::sumLanes(load8(lanes)), dsp::sumLanes(load8(lanes + kLanes))};
  };
  const auto [output, tap] = step(stateRe.data(), stateIm.data());
  lastTap = striking ? tap - step(strikeRe.data(), strikeIm.data())[1] : tap;
  return output;
}

void PianoChorus::setSubsteps(int count) noexcept {
  const double root = 1.0 / std::clamp(count, 1, kMaxSubsteps);
  for (std::size_t j = 0; j < paddedCount; ++j) {
    const Complex z(poleRe[j], poleIm[j]);
    // The principal root: every mode turns by less than half a turn per sample.
    const Complex w = std::abs(z) > 0.0 ? std::exp(std::log(z) * root) : Complex(0.0);
    subRe[j] = static_cast<float>(w.real());
    subIm[j] = static_cast<float>(w.imag());
  }
}

void PianoChorus::excite(float force) noexcept {
  std::fill_n(groupSilent.data(), groupSilent.size(), std::uint8_t{0});
  for (std::size_t j = 0; j < paddedCount; ++j) {
    stateRe[j] += force * inputRe[j];
    stateIm[j] += force * inputIm[j];
  }
}

void PianoChorus::renderBlock(std::span<float> output) noexcept {
  const std::size_t groups = paddedCount / kLanes;
  std::array<std::size_t, kMaxModes / kLanes> live{};
  for (std::size_t start = 0; start < output.size(); start += kChunk) {
    const std::size_t count = std::min(kChunk, output.size() - start);
    std::size_t liveCount = 0;
    for (std::size_t g = 0; g < groups; ++g)
      if (groupSilent[g] == 0)
        live[liveCount++] = g * kLanes;
    if (liveCount == 0)
      return;

    std::fill_n(scratch.data(), count * kLanes, 0.0f);
    const dsp::modal::GroupList liveGroups{live.data(), liveCount};
    dsp::modal::ring<Turn::sineFirst>(
        {poleRe.data(), poleIm.data(), stateRe.data(), stateIm.data()}, liveGroups, NoDrive{},
        OutputTap({Tap{outputIm.data(), outputRe.data(), scratch.data()}}), count);

    // Groups that have died away are silenced and skipped until the next excitation.
    dsp::modal::silenceQuietGroups(liveGroups, outputRe.data(), outputIm.data(), stateRe.data(),
                                   stateIm.data(), kSilentEnergy, groupSilent.data());
    for (std::size_t t = 0; t < count; ++t)
      output[start + t] += dsp::sumLanes(load8(scratch.data() + t * kLanes));
  }
}

float PianoChorus::energy() const noexcept {
  float e = 0.0f;
  for (std::size_t j = 0; j < modeCount; ++j)
    e += (outputRe[j] * outputRe[j] + outputIm[j] * outputIm[j]) *
         (stateRe[j] * stateRe[j] + stateIm[j] * stateIm[j]);
  return e;
}

} // namespace norva::piano
