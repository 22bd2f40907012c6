#include "piano/strings/PianoChorus.h"

#include "dsp/Simd.h"
#include "dsp/modal/ModalKernel.h"
#include "dsp/modal/ModalPowers.h"
#include "piano/strings/ContactStep.h"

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

// Longest stretch of samples rendered per pass over the modes.
constexpr std::size_t kChunk = 64;
// A group of 8 modes whose weighted energy falls below this is silenced and skipped.
constexpr float kSilentEnergy = 1e-9f;

// The strings take the hammer's force as a product rounded before it is added (as they always
// have), so the wide build of this loop may use AVX2 but never fused multiply-adds. (Not in
// ThreadSanitizer builds: see NORVA_HOT_KERNEL.)
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__AVX2__) &&       \
    !defined(__SANITIZE_THREAD__)
#define NORVA_WIDE_NO_FMA __attribute__((target_clones("avx2", "default")))
#else
#define NORVA_WIDE_NO_FMA
#endif

// state += force * input over `count` modes (a multiple of 8), real and imaginary parts.
NORVA_WIDE_NO_FMA void addForce(float force, const float* inRe, const float* inIm, float* re,
                                float* im, std::size_t count) noexcept {
  const Float8 f = dsp::splat8(force);
  for (std::size_t j = 0; j < count; j += kLanes) {
    const Float8 pushRe = f * load8(inRe + j);
    const Float8 pushIm = f * load8(inIm + j);
    store8(re + j, load8(re + j) + pushRe);
    store8(im + j, load8(im + j) + pushIm);
  }
}

} // namespace

void PianoChorus::prepare(double sampleRate) {
  sampleTime = 1.0 / sampleRate;
  // Every array in one block: the strings' own modes first, then the rest.
  const auto forEachArray = [this](auto&& f) {
    for (auto* buffer : {&poleRe, &poleIm, &baseRe, &baseIm, &stateRe, &stateIm, &strikeRe,
                         &strikeIm, &inputRe, &inputIm, &tapIm, &tapRe, &subRe, &subIm})
      f(*buffer, kMaxModes);
    f(turnRe, kMaxModes);
    f(turnIm, kMaxModes);
    f(scratch, kChunk * kLanes);
    f(groupSilent, kMaxModes / kLanes);
    f(powers, kMaxModes / kLanes * dsp::modal::PowerTable::kFloats);
    f(tabled, kMaxModes / kLanes);
  };
  std::size_t bytes = KeyModes::storageBytes();
  forEachArray([&bytes](auto& buffer, std::size_t count) {
    bytes += dsp::AlignedBlock::bytesFor(buffer, count);
  });
  // Zeroed and every page in memory: the audio thread designs and copies modes into all of it
  // and must never meet a page that is not there yet.
  storage.allocateZeroed(bytes);
  ownModes.placeIn(storage);
  forEachArray([this](auto& buffer, std::size_t count) { storage.carve(buffer, count); });
  lent = nullptr;
  modeCount = paddedCount = 0;
  stringCount = struckCount = 1;
  damperEngagement = -1.0;
  turnsKnown = false;
  glide = glideSmoothed = 0.0;
  striking = false;
  substepsCurrent = false;
  powersCurrent = false;
  lastTap = 0.0f;
  fused = contact::available();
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
  const std::size_t previousCount = modeCount;
  lent = nullptr;
  designKeyModes(ownModes, sampleTime, note, voicing, detuneCents, coupling, levels);
  takeModes(previousCount);
}

void PianoChorus::install(const KeyModes& designed) noexcept {
  const std::size_t previousCount = modeCount;
  lent = nullptr;
  ownModes.assign(designed);
  takeModes(previousCount);
}

void PianoChorus::readInPlace(const KeyModes& designed) noexcept {
  const std::size_t previousCount = modeCount;
  lent = &designed;
  takeModes(previousCount);
}

void PianoChorus::keepModes(bool copy) noexcept {
  if (lent == nullptr)
    return;
  if (copy) {
    ownModes.assign(*lent);
  } else {
    // Silent strings: nothing of the design is read until the next install.
    modeCount = paddedCount = 0;
  }
  lent = nullptr;
}

void PianoChorus::takeModes(std::size_t previousCount) noexcept {
  modeCount = design().modeCount;
  paddedCount = design().paddedCount;
  stringCount = struckCount = design().stringCount;
  // Slots that are no longer in use keep no vibration.
  for (std::size_t i = modeCount; i < previousCount; ++i)
    stateRe[i] = stateIm[i] = 0.0f;
  damperEngagement = 0.0;
  turnsKnown = false;
  glide = glideSmoothed = 0.0;
  // The design holds the poles with the damper lifted and the weights for every string.
  const std::size_t n = paddedCount;
  substepsCurrent = powersCurrent = false;
  std::copy_n(design().restRe.data(), n, poleRe.data());
  std::copy_n(design().restRe.data(), n, baseRe.data());
  std::copy_n(design().restIm.data(), n, poleIm.data());
  std::copy_n(design().restIm.data(), n, baseIm.data());
  std::copy_n(design().inputRe.data(), n, inputRe.data());
  std::copy_n(design().inputIm.data(), n, inputIm.data());
  std::copy_n(design().tapIm.data(), n, tapIm.data());
  std::copy_n(design().tapRe.data(), n, tapRe.data());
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
  for (std::size_t j = 0; j < modeCount; ++j)
    strikeWeights(design(), j, struckCount, sampleTime, inputRe[j], inputIm[j], tapIm[j], tapRe[j]);
}

void PianoChorus::updatePole(std::size_t j) noexcept {
  substepsCurrent = powersCurrent = false;
  const KeyModes& m = design();
  Complex z;
  if (turnsKnown) {
    // dampedPole is e^(sT) e^(iwT) for the damped decay s and the frequency w: the turn
    // e^(iwT) stays as the damper moves, and the complex exponential computes the pole as
    // exactly this product, so the pole is the same to the last bit.
    const double radius = std::exp(
        sampleTime * (m.poles[j].real() - m.damperWeight[j] * damperEngagement * m.damperRate));
    z = Complex(radius * turnRe[j], radius * turnIm[j]);
  } else {
    z = dampedPole(m.poles[j], m.damperWeight[j], damperEngagement, m.damperRate, sampleTime);
  }
  poleRe[j] = baseRe[j] = static_cast<float>(z.real());
  poleIm[j] = baseIm[j] = static_cast<float>(z.imag());
  // Keep a glide in force: the pole is always the base pole turned by the current glide.
  if (glide != 0.0) {
    const float w = static_cast<float>(glide) * design().phaseStep[j];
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
  // A damper moves in many steps: the modes' turns are taken once (a sine and a cosine each).
  if (!turnsKnown) {
    for (std::size_t j = 0; j < modeCount; ++j) {
      const Complex turn = std::exp(Complex(0.0, sampleTime * design().poles[j].imag()));
      turnRe[j] = turn.real();
      turnIm[j] = turn.imag();
    }
    turnsKnown = true;
  }
  for (std::size_t j = 0; j < modeCount; ++j)
    updatePole(j);
}

void PianoChorus::updateGlide(std::size_t samples) noexcept {
  // Silenced groups hold zeros and add exactly nothing: only the others are summed.
  double sum = 0.0;
  for (std::size_t g = 0; g * kLanes < modeCount; ++g) {
    if (groupSilent[g] != 0)
      continue;
    for (std::size_t j = g * kLanes; j < std::min(modeCount, (g + 1) * kLanes); ++j)
      sum += static_cast<double>(design().glideWeight[j]) *
             (static_cast<double>(stateRe[j]) * stateRe[j] +
              static_cast<double>(stateIm[j]) * stateIm[j]);
  }
  const double E = design().glideCoefficient * sum;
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
  substepsCurrent = powersCurrent = false;
  const float g = static_cast<float>(glide);
  for (std::size_t j = 0; j < modeCount; ++j) {
    const float w = g * design().phaseStep[j];
    const float k = 1.0f - 0.5f * w * w;
    poleRe[j] = k * baseRe[j] - w * baseIm[j];
    poleIm[j] = k * baseIm[j] + w * baseRe[j];
  }
}

void PianoChorus::beginStrike() noexcept {
  // Strings at rest (all a stroke of a silent key meets) need no copy: the copy would ring
  // zeros, and taking its tap of exactly +0 from the tap changes nothing.
  bool atRest = true;
  for (std::size_t j = 0; j < paddedCount; ++j)
    atRest &= stateRe[j] == 0.0f && stateIm[j] == 0.0f;
  if (!atRest) {
    std::copy_n(stateRe.data(), paddedCount, strikeRe.data());
    std::copy_n(stateIm.data(), paddedCount, strikeIm.data());
  }
  striking = true;
  strikeOnRest = atRest;
  lastTap = 0.0f;
}

float PianoChorus::advance() noexcept {
  return advanceWith(poleRe.data(), poleIm.data(), true);
}

float PianoChorus::advanceSubstep(bool readOutput) noexcept {
  return advanceWith(subRe.data(), subIm.data(), readOutput);
}

float PianoChorus::exciteAndAdvance(float force, bool substep, bool readOutput) noexcept {
  const float* re = substep ? subRe.data() : poleRe.data();
  const float* im = substep ? subIm.data() : poleIm.data();
  if (sweepsOnce())
    return fusedStep(re, im, true, force, readOutput || !substep);
  excite(force);
  return advanceWith(re, im, readOutput || !substep);
}

void PianoChorus::useFusedSteps(bool on) noexcept {
  fused = on && contact::available();
}

float PianoChorus::fusedStep(const float* re, const float* im, bool push, float force,
                             bool readOutput) noexcept {
  if (push)
    std::fill_n(groupSilent.data(), groupSilent.size(), std::uint8_t{0});
  const contact::StepSums sums = contact::step(
      {re, im, stateRe.data(), stateIm.data(), inputRe.data(), inputIm.data(),
       design().outputIm.data(), design().outputRe.data(), tapIm.data(), tapRe.data(), paddedCount},
      push, force, readOutput);
  lastTap = sums.tap;
  return sums.output;
}

float PianoChorus::advanceWith(const float* re, const float* im, bool readOutput) noexcept {
  // Unless a stroke on sounding strings rings its copy of the state too: one sweep where the
  // CPU allows, the output read only when asked for.
  if (sweepsOnce())
    return fusedStep(re, im, false, 0.0f, readOutput);
  // One sample over every group; returns the output and tap sums of the given state.
  const dsp::modal::GroupRange groups{0, paddedCount / kLanes};
  float* lanes = scratch.data();
  const auto step = [&](float* stRe, float* stIm) noexcept {
    std::fill_n(lanes, 2 * kLanes, 0.0f);
    dsp::modal::ring<Turn::sineFirst>(
        {re, im, stRe, stIm}, groups, NoDrive{},
        OutputAndTap({Tap{design().outputIm.data(), design().outputRe.data(), lanes},
                      Tap{tapIm.data(), tapRe.data(), lanes + kLanes}}),
        1);
    return std::array<float, 2>{dsp::sumLanes(load8(lanes)), dsp::sumLanes(load8(lanes + kLanes))};
  };
  const auto [output, tap] = step(stateRe.data(), stateIm.data());
  lastTap = striking && !strikeOnRest ? tap - step(strikeRe.data(), strikeIm.data())[1] : tap;
  return readOutput ? output : 0.0f;
}

void PianoChorus::setSubsteps(int count) noexcept {
  const int steps = std::clamp(count, 1, kMaxSubsteps);
  // The roots already taken of the same poles stand.
  if (substepsCurrent && steps == substepCount)
    return;
  const double root = 1.0 / steps;
  for (std::size_t j = 0; j < paddedCount; ++j) {
    const Complex z(poleRe[j], poleIm[j]);
    // The principal root: every mode turns by less than half a turn per sample. A pole still at
    // rest takes the logarithm tabled with its design (the same value, NaN never compares equal).
    Complex w(0.0);
    if (design().hasRestLogs && poleRe[j] == design().restRe[j] &&
        poleIm[j] == design().restIm[j]) {
      if (poleRe[j] != 0.0f || poleIm[j] != 0.0f)
        w = std::exp(design().restLog[j] * root);
    } else if (std::abs(z) > 0.0) {
      w = std::exp(std::log(z) * root);
    }
    subRe[j] = static_cast<float>(w.real());
    subIm[j] = static_cast<float>(w.imag());
  }
  substepCount = steps;
  substepsCurrent = true;
}

void PianoChorus::excite(float force) noexcept {
  std::fill_n(groupSilent.data(), groupSilent.size(), std::uint8_t{0});
  addForce(force, inputRe.data(), inputIm.data(), stateRe.data(), stateIm.data(), paddedCount);
}

void PianoChorus::renderBlock(std::span<float> output) noexcept {
  using dsp::modal::PowerTable;
  const std::size_t groups = paddedCount / kLanes;
  if (!powersCurrent) {
    std::fill_n(tabled.data(), groups, std::uint8_t{0});
    powersCurrent = true;
  }
  std::array<std::size_t, kMaxModes / kLanes> live; // the first liveCount are set
  for (std::size_t start = 0; start < output.size(); start += kChunk) {
    const std::size_t count = std::min(kChunk, output.size() - start);
    std::size_t liveCount = 0;
    for (std::size_t g = 0; g < groups; ++g)
      if (groupSilent[g] == 0)
        live[liveCount++] = g * kLanes;
    if (liveCount == 0)
      return;

    // Whole spans of eight samples through the tabled powers of the poles (a group's table
    // is made when it first rings after its poles moved), the rest sample by sample; both
    // write the scratch lanes (they are not cleared first).
    const dsp::modal::GroupList liveGroups{live.data(), liveCount};
    const std::size_t whole = count - count % PowerTable::kSpan;
    if (whole > 0) {
      for (std::size_t i = 0; i < liveCount; ++i) {
        const std::size_t g = live[i] / kLanes;
        if (tabled[g] == 0) {
          dsp::modal::tablePowers(poleRe.data(), poleIm.data(), design().outputRe.data(),
                                  design().outputIm.data(), live[i],
                                  powers.data() + g * PowerTable::kFloats);
          tabled[g] = 1;
        }
      }
      dsp::modal::ringByPowers(liveGroups, powers.data(), stateRe.data(), stateIm.data(),
                               scratch.data(), whole);
    }
    if (whole < count)
      dsp::modal::ringInto<Turn::sineFirst>(
          {poleRe.data(), poleIm.data(), stateRe.data(), stateIm.data()}, liveGroups, NoDrive{},
          OutputTap({Tap{design().outputIm.data(), design().outputRe.data(),
                         scratch.data() + whole * kLanes}}),
          count - whole);

    // Groups that have died away are silenced and skipped until the next excitation.
    dsp::modal::silenceQuietGroups(liveGroups, design().outputRe.data(), design().outputIm.data(),
                                   stateRe.data(), stateIm.data(), kSilentEnergy,
                                   groupSilent.data());
    dsp::modal::addLanes(scratch.data(), 1.0f, output.data() + start, count);
  }
}

float PianoChorus::energy() const noexcept {
  // Silenced groups hold zeros and add exactly nothing: only the others are summed.
  const KeyModes& m = design();
  float e = 0.0f;
  for (std::size_t g = 0; g * kLanes < modeCount; ++g) {
    if (groupSilent[g] != 0)
      continue;
    for (std::size_t j = g * kLanes; j < std::min(modeCount, (g + 1) * kLanes); ++j)
      e += (m.outputRe[j] * m.outputRe[j] + m.outputIm[j] * m.outputIm[j]) *
           (stateRe[j] * stateRe[j] + stateIm[j] * stateIm[j]);
  }
  return e;
}

bool PianoChorus::quieterThan(float threshold) const noexcept {
  // The same non-negative terms as energy()'s summed in eight lanes (the padding lanes' terms
  // are zero). Summed in any order, n terms stay within n 2^-24 of their exact sum (n <= 512,
  // 3e-5), so a lane sum more than 0.1 % away from the threshold decides as energy() would;
  // only nearer (or not finite) is energy() itself needed.
  const auto term = [this](std::size_t j) {
    const dsp::Float4 re = dsp::load4(design().outputRe.data() + j);
    const dsp::Float4 im = dsp::load4(design().outputIm.data() + j);
    const dsp::Float4 x = dsp::load4(stateRe.data() + j), y = dsp::load4(stateIm.data() + j);
    return (re * re + im * im) * (x * x + y * y);
  };
  dsp::Float4 low{}, high{};
  for (std::size_t g = 0; g * kLanes < modeCount; ++g)
    if (groupSilent[g] == 0) {
      low += term(g * kLanes);
      high += term(g * kLanes + 4);
    }
  const dsp::Float4 both = low + high;
  const float sum = (both[0] + both[2]) + (both[1] + both[3]);
  if (std::isfinite(sum)) {
    if (sum < threshold * 0.999f)
      return true;
    if (sum > threshold * 1.001f)
      return false;
  }
  return energy() < threshold;
}

} // namespace norva::piano
