#include "piano/action/ActionResonator.h"

#include "dsp/MathConstants.h"
#include "dsp/Simd.h"
#include "dsp/modal/ModalKernel.h"
#include "piano/model/Keyboard.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace norva::piano {

using dsp::Float8;
using dsp::kLanes;
using dsp::load8;
using dsp::store8;
// The left and right outputs, read from the imaginary parts.
using StereoTaps = dsp::modal::LaneTaps<2, dsp::modal::Reading::imag>;

namespace {

using dsp::pi;
constexpr float twoPiF = static_cast<float>(2.0 * pi);
// ln(10^-3): a mode has fallen by 60 dB after T60 seconds.
constexpr double ln60dB = -6.907755278982137;
// Width of a resonance emphasis peak, octaves (standard deviation of the Gaussian in log2).
constexpr double resonanceWidth = 0.17;
// Peak heights of the first, second and third resonance of a contact.
constexpr double resonanceHeights[3] = {1.0, 0.6, 0.35};
// Mode state magnitude treated as silence: far below anything audible (mode gains are at most
// a few hundred) and far above the subnormal range (1.2e-38), which a quiet mode cannot reach
// within one chunk.
constexpr float kQuietState = 1e-30f;

bool positiveFinite(double x) noexcept {
  return x > 0.0 && std::isfinite(x);
}

// Whether a contact can sound: a positive finite amplitude, finite roughness and position.
bool playable(const ActionResonator::Contact& contact) noexcept {
  return contact.amplitude > 0.0f && std::isfinite(contact.amplitude) &&
         std::isfinite(contact.roughness) && std::isfinite(contact.position);
}

// A time in samples, floored and held to 0..kMaxSamples (NaN counts as 0).
int samplesOf(double samples) noexcept {
  if (!(samples > 0.0))
    return 0;
  if (samples >= static_cast<double>(ActionResonator::kMaxSamples))
    return ActionResonator::kMaxSamples;
  return static_cast<int>(std::floor(samples));
}

// Adds step[t] * weights to the excitation rows t = begin..end-1 (stride kMaxModes) for G
// groups of 8 modes, the weights held in registers.
template <std::size_t G>
NORVA_HOT_KERNEL void addSteps(const float* weights, const float* step, float* excitation,
                               int begin, int end) noexcept {
  Float8 w[G];
  for (std::size_t g = 0; g < G; ++g)
    w[g] = load8(weights + g * kLanes);
  for (int t = begin; t < end; ++t) {
    const Float8 d = dsp::splat8(step[t]);
    float* row = excitation + static_cast<std::size_t>(t) * ActionResonator::kMaxModes;
    for (std::size_t g = 0; g < G; ++g)
      store8(row + g * kLanes, load8(row + g * kLanes) + d * w[g]);
  }
}

// Plays one contact's pulse into the chunk's excitation rows for up to `samples` samples;
// returns false once the slot has finished. `step` is scratch for one chunk.
bool runSlot(ActionResonator::Slot& s, float* excitation, float* step, int samples,
             std::size_t groups) noexcept {
  int begin = 0;
  if (s.delay > 0) {
    begin = std::min(s.delay, samples);
    s.delay -= begin;
  }
  // The pulse's first difference, sample by sample (locals: no aliasing with the rows).
  const float length = static_cast<float>(s.length);
  const float amplitude = s.amplitudePerSample;
  const float depth = s.noiseDepth;
  std::uint32_t noiseState = s.noiseState;
  int draws = s.noiseDraws;
  float value = s.noiseValue;
  const double noiseStep = s.noiseStep;
  float previous = s.previous;
  int progress = s.progress;
  int end = begin;
  bool sounding = true;
  while (end < samples) {
    float pulse = 0.0f;
    if (progress < s.length) {
      // The noise holds each value for one period of 48 kHz, and a sample takes the mean of
      // the values over its own period: the same roughness in time at every rate (at 48 kHz,
      // one draw a sample).
      const double from = static_cast<double>(progress) * noiseStep;
      const double to = static_cast<double>(progress + 1) * noiseStep;
      double sum = 0.0;
      for (double t = from; t < to;) {
        const double cell = std::floor(t);
        while (static_cast<double>(draws) <= cell) {
          noiseState = dsp::xorshift32(noiseState);
          value = static_cast<float>(static_cast<std::int32_t>(noiseState)) * 0x1p-31f;
          ++draws;
        }
        const double next = std::min(to, cell + 1.0);
        sum += (next - t) * static_cast<double>(value);
        t = next;
      }
      const auto noise = static_cast<float>(sum / noiseStep);
      const float shape = 1.0f - std::cos(twoPiF * (static_cast<float>(progress) + 0.5f) / length);
      pulse = shape * amplitude * (1.0f + depth * noise);
    }
    step[end++] = pulse - previous;
    previous = pulse;
    if (++progress > s.length) {
      sounding = false;
      break;
    }
  }
  s.noiseState = noiseState;
  s.noiseDraws = draws;
  s.noiseValue = value;
  s.previous = previous;
  s.progress = progress;

  switch (groups) {
  case 1:
    addSteps<1>(s.weights.data(), step, excitation, begin, end);
    break;
  case 2:
    addSteps<2>(s.weights.data(), step, excitation, begin, end);
    break;
  case 3:
    addSteps<3>(s.weights.data(), step, excitation, begin, end);
    break;
  default:
    addSteps<4>(s.weights.data(), step, excitation, begin, end);
    break;
  }
  return sounding;
}

} // namespace

double ActionResonator::spectrumDb(const Design& design, double hz) noexcept {
  const Breakpoint* p = design.spectrum;
  const std::size_t n = p != nullptr ? design.spectrumSize : 0;
  if (n == 0)
    return 0.0;
  if (!(hz > p[0][0]))
    return p[0][1];
  if (hz >= p[n - 1][0])
    return p[n - 1][1];
  std::size_t i = 0;
  while (!(hz < p[i + 1][0]))
    ++i;
  // Here p[i][0] <= hz < p[i + 1][0], so the segment has a positive width.
  const double t = std::log(hz / p[i][0]) / std::log(p[i + 1][0] / p[i][0]);
  return p[i][1] + t * (p[i + 1][1] - p[i][1]);
}

void ActionResonator::prepare(double newSampleRate, const Design& design) {
  if (!positiveFinite(newSampleRate))
    throw std::invalid_argument("ActionResonator: the sample rate must be positive");
  if (!positiveFinite(design.lowHz) || !positiveFinite(design.highHz))
    throw std::invalid_argument("ActionResonator: the mode frequencies must be positive");
  if (!positiveFinite(design.lowT60) || !positiveFinite(design.highT60))
    throw std::invalid_argument("ActionResonator: the decay times must be positive");
  if (design.spectrumSize > 0 && design.spectrum == nullptr)
    throw std::invalid_argument("ActionResonator: the spectrum has no points");
  for (std::size_t i = 0; i < design.spectrumSize; ++i) {
    const Breakpoint& point = design.spectrum[i];
    if (!positiveFinite(point[0]) || !std::isfinite(point[1]) ||
        (i > 0 && point[0] < design.spectrum[i - 1][0]))
      throw std::invalid_argument(
          "ActionResonator: the spectrum needs finite levels at rising positive frequencies");
  }

  sampleRate = newSampleRate;
  count = std::clamp<std::size_t>(design.modeCount, 2, kMaxModes);
  padded = dsp::padToLanes(count);
  // Ring-out after the last contact: 2.2 times the longest decay time (132 dB).
  tail = samplesOf(2.2 * design.lowT60 * sampleRate);

  for (auto* values :
       {&frequencies, &levels, &wavenumbers, &phases, &poleRe, &poleIm, &gainLeft, &gainRight})
    values->fill(0.0f);

  const double n = static_cast<double>(count);
  const auto seed = static_cast<std::uint32_t>(design.seed);
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint32_t o = seed * 977u + 1u + 13u * static_cast<std::uint32_t>(j);
    // Place in the band, with up to +-0.35 of a mode spacing of jitter.
    const double u = std::clamp(
        (static_cast<double>(j) + 0.7 * (action::hashUnit(o) - 0.5)) / (n - 1.0), 0.0, 1.0);
    const double frequency =
        std::min(0.45 * sampleRate, design.lowHz * std::pow(design.highHz / design.lowHz, u));
    const double t60 = design.lowT60 * std::pow(design.highT60 / design.lowT60, u);
    // The envelope's level, with +-2.5 dB of jitter.
    const double db = spectrumDb(design, frequency) + 5.0 * (action::hashUnit(o + 1) - 0.5);
    const double omega = 2.0 * pi * frequency / sampleRate;
    const double r = std::exp(ln60dB / (t60 * sampleRate));
    const double pan = 0.5 + 0.7 * (action::hashUnit(o + 6) - 0.5);
    frequencies[j] = static_cast<float>(frequency);
    levels[j] = static_cast<float>(std::pow(10.0, db / 20.0));
    wavenumbers[j] = static_cast<float>(0.5 + 5.5 * action::hashUnit(o + 2));
    phases[j] = static_cast<float>(2.0 * pi * action::hashUnit(o + 4));
    poleRe[j] = static_cast<float>(r * std::cos(omega));
    poleIm[j] = static_cast<float>(r * std::sin(omega));
    // Dividing by omega turns the force into a displacement-like response of equal loudness.
    gainLeft[j] = static_cast<float>(std::sqrt(2.0 * (1.0 - pan)) / omega);
    gainRight[j] = static_cast<float>(std::sqrt(2.0 * pan) / omega);
  }
  reset();
}

void ActionResonator::reset() noexcept {
  stateRe.fill(0.0f);
  stateIm.fill(0.0f);
  excitation.fill(0.0f);
  for (Slot& s : slots)
    s = Slot{};
  activeSlots = 0;
  slotEnd = 0;
  remaining = 0;
  clock = 0;
}

void ActionResonator::makeImprint(Imprint& imprint, float position,
                                  const std::array<float, 3>& resonances) const noexcept {
  const bool emphasised = resonances[0] > 0.0f && std::isfinite(resonances[0]);
  for (std::size_t j = 0; j < count; ++j) {
    // Mode shape at the strike position, kept at least 0.45 of full so no mode vanishes.
    const double v =
        std::sin(pi * static_cast<double>(wavenumbers[j]) * static_cast<double>(position) +
                 static_cast<double>(phases[j]));
    const double sign = v > 0.0 ? 1.0 : (v < 0.0 ? -1.0 : 0.0);
    const double shaped = sign * (0.45 + 0.55 * std::abs(v));
    imprint.shape[j] = shaped * static_cast<double>(levels[j]);
    double e = 1.0;
    if (emphasised) {
      e = 0.0;
      for (std::size_t k = 0; k < resonances.size(); ++k) {
        if (!(resonances[k] > 0.0f) || !std::isfinite(resonances[k]))
          continue;
        const double octaves =
            std::log2(static_cast<double>(frequencies[j]) / static_cast<double>(resonances[k])) /
            resonanceWidth;
        e = std::max(e, resonanceHeights[k] * std::exp(-0.5 * octaves * octaves));
      }
    }
    imprint.emphasis[j] = e;
  }
  for (std::size_t j = count; j < kMaxModes; ++j) {
    imprint.shape[j] = 0.0;
    imprint.emphasis[j] = 0.0;
  }
}

void ActionResonator::strike(const Contact& contact) noexcept {
  if (!playable(contact) || count == 0)
    return;
  makeImprint(scratchImprint, contact.position, contact.resonances);
  strike(contact, scratchImprint);
}

void ActionResonator::strike(const Contact& contact, const Imprint& imprint) noexcept {
  if (!playable(contact) || count == 0)
    return;

  // The first free slot; with all taken, the sounding one that has progressed furthest.
  std::size_t index = kMaxSlots;
  for (std::size_t i = 0; i < kMaxSlots; ++i)
    if (!slots[i].active) {
      index = i;
      break;
    }
  if (index == kMaxSlots) {
    index = 0;
    int furthest = -1;
    for (std::size_t i = 0; i < kMaxSlots; ++i)
      if (slots[i].delay <= 0 && slots[i].progress > furthest) {
        furthest = slots[i].progress;
        index = i;
      }
  } else {
    ++activeSlots;
    slotEnd = std::max(slotEnd, index + 1);
  }

  Slot& s = slots[index];
  s.active = true;
  s.delay = samplesOf(sampleRate * contact.delay);
  s.length = std::max(4, samplesOf(sampleRate * contact.duration));
  s.progress = 0;
  s.previous = 0.0f;
  s.amplitudePerSample = contact.amplitude / static_cast<float>(s.length);
  // The roughness as at 48 kHz, where the noise is drawn a sample at a time.
  const int referenceLength = std::max(4, samplesOf(kReferenceRate * contact.duration));
  s.noiseDepth = contact.roughness * std::sqrt(static_cast<float>(referenceLength));
  s.noiseDraws = 0;
  s.noiseValue = 0.0f;
  s.noiseStep = kReferenceRate / sampleRate;
  const std::uint32_t seed = static_cast<std::uint32_t>(contact.seed) | 1u;
  s.noiseState = seed * 0x9E3779B1u;

  // Each mode's share: the imprint with a gain of 0.7..1 drawn from the contact's seed.
  std::uint32_t state = seed;
  for (std::size_t j = 0; j < count; ++j) {
    state = dsp::xorshift32(state);
    const double g =
        0.7 + 0.3 * std::abs(static_cast<double>(static_cast<std::int32_t>(state)) * 0x1p-31);
    s.weights[j] = static_cast<float>(imprint.shape[j] * g * imprint.emphasis[j]);
  }
  for (std::size_t j = count; j < kMaxModes; ++j)
    s.weights[j] = 0.0f;

  remaining = std::max(remaining, s.delay + s.length + tail);
}

void ActionResonator::excite(std::size_t samples) noexcept {
  std::fill_n(excitation.data(), samples * kMaxModes, 0.0f);
  for (std::size_t i = 0; i < slotEnd; ++i) {
    Slot& s = slots[i];
    if (!s.active)
      continue;
    if (!runSlot(s, excitation.data(), steps.data(), static_cast<int>(samples), padded / kLanes)) {
      s.active = false;
      --activeSlots;
    }
  }
  while (slotEnd > 0 && !slots[slotEnd - 1].active)
    --slotEnd;
}

void ActionResonator::process(std::span<float> left, std::span<float> right, float gain) noexcept {
  if (remaining <= 0)
    return;
  const std::size_t n = std::min(left.size(), right.size());
  // One code path for excited and free ringing keeps the arithmetic, and so the output, the
  // same however the audio is cut into blocks.
  const dsp::modal::ModeArrays modes{poleRe.data(), poleIm.data(), stateRe.data(), stateIm.data()};
  const dsp::modal::GroupRange groups{0, padded / kLanes};
  const StereoTaps taps(
      {dsp::modal::Tap{gainLeft.data(), nullptr, lanes.data()},
       dsp::modal::Tap{gainRight.data(), nullptr, lanes.data() + kChunk * kLanes}});
  for (std::size_t start = 0; start < n;) {
    // Chunks end on multiples of kChunk samples of the resonator's own clock, so the audio
    // does not depend on the block sizes.
    const std::size_t chunk = std::min(kChunk - clock, n - start);
    const bool excited = activeSlots > 0;
    if (excited)
      excite(chunk);
    std::fill_n(lanes.data(), chunk * kLanes, 0.0f);
    std::fill_n(lanes.data() + kChunk * kLanes, chunk * kLanes, 0.0f);
    dsp::modal::RowDrive drive;
    drive.rows = excited ? excitation.data() : silence.data();
    drive.stride = excited ? kMaxModes : 0;
    dsp::modal::ring<dsp::modal::Turn::sineFirst>(modes, groups, drive, taps, chunk);
    dsp::modal::addLanes(lanes.data(), gain, left.data() + start, chunk);
    dsp::modal::addLanes(lanes.data() + kChunk * kLanes, gain, right.data() + start, chunk);
    start += chunk;
    clock = (clock + chunk) % kChunk;
    // A mode that has died away to nothing is set to exactly zero before its numbers turn
    // subnormal (slow, and they would leak into the output).
    if (clock == 0)
      for (std::size_t j = 0; j < padded; ++j)
        if (std::abs(stateRe[j]) + std::abs(stateIm[j]) < kQuietState)
          stateRe[j] = stateIm[j] = 0.0f;
  }
  // Counted down by the whole block; held at 0 so it cannot wrap.
  remaining = n >= static_cast<std::size_t>(remaining) ? 0 : remaining - static_cast<int>(n);
}

} // namespace norva::piano
