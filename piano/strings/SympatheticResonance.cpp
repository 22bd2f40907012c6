#include "piano/strings/SympatheticResonance.h"

#include "dsp/MathConstants.h"
#include "dsp/Simd.h"
#include "dsp/modal/ModalKernel.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

using dsp::kLanes;
using dsp::load8;
// The bridge force fed back to the listening port and radiated into the zone.
using StringTaps = dsp::modal::LaneTaps<2, dsp::modal::Reading::imag>;

namespace {

using dsp::pi;
// Engagement at or above which a damper holds its string completely.
constexpr double kFullyDamped = 0.999;
// Energy below which a string is taken as silent.
constexpr float kSilentEnergy = 1e-12f;
// Decay rates of the duplex segments' harmonics m = 1..4, 1/s: 6.91/1.5 * sqrt(m) (a T60 of
// 1.5 s for the segment's fundamental).
constexpr std::array<double, 4> kDuplexDecay{4.6066666666666665, 6.514810477332058,
                                             7.978980720200627, 9.213333333333333};

void clearState(SympatheticResonance::Key& key) {
  key.stateRe.fill(0.0f);
  key.stateIm.fill(0.0f);
  key.active = false;
}

void clearWeights(SympatheticResonance::Key& key) {
  key.lowInput.fill(0.0f);
  key.highInput.fill(0.0f);
  key.radiation.fill(0.0f);
  key.portWeight.fill(0.0f);
  key.decay.fill(1.0);
  key.damperWeight.fill(1.0);
}

} // namespace

void SympatheticResonance::prepare(double sampleRate) {
  sampleTime = 1.0 / sampleRate;
  accumulators.allocate((kPorts + kZones) * kMaxSection * kLanes);
  used.fill(false);
  reset();
}

void SympatheticResonance::reset() noexcept {
  for (Key& key : keys)
    clearState(key);
  for (Key& key : duplex)
    clearState(key);
}

void SympatheticResonance::setNote(int k, const NoteParameters& note, const Voicing& voicing,
                                   const BoardData& board,
                                   std::span<const std::complex<float>> bridgeCoupling,
                                   bool keepVibration) noexcept {
  Key& key = keys[static_cast<std::size_t>(k)];
  const double B = note.inharmonicity * voicing.inharmonicity;
  const double sigma1 = note.fundamentalDecay / voicing.sustain;
  const double b2 = note.frequencyDamping * voicing.trebleDamping;
  const double f = note.frequency, T = note.tension, L = note.length;
  clearWeights(key);
  const int partials = std::min(note.partialCount, static_cast<int>(kModes));
  for (int n = 1; n <= static_cast<int>(kModes); ++n) {
    const auto j = static_cast<std::size_t>(n - 1);
    const double fn = partialFrequency(f, B, n);
    const double w = 2.0 * pi * fn;
    key.phaseStep[j] = w * sampleTime;
    if (n > partials || key.phaseStep[j] >= 0.98 * pi)
      continue; // silent: decay 1 per second, no weights
    key.decay[j] = sigma1 + b2 * (fn * fn - f * f);
    if (j < bridgeCoupling.size())
      key.decay[j] += bridgeCoupling[j].real();
    key.radiation[j] = static_cast<float>(n * T * pi / L);
    const auto input = static_cast<float>(-2.0 * sampleTime / (n * pi * w));
    if (fn < board.crossoverHz) {
      key.lowInput[j] = input;
      key.portWeight[j] = key.radiation[j];
    } else {
      key.highInput[j] = input;
    }
    key.damperWeight[j] = damperEfficiency(note, n);
  }
  assignOutputs(key, board, k);
  if (keepVibration) {
    // Partials that fell silent (beyond the note's partials or too close to Nyquist) let go
    // of their vibration; the others ring on at their new pitch and decay.
    for (std::size_t j = 0; j < kModes; ++j)
      if (key.radiation[j] == 0.0f)
        key.stateRe[j] = key.stateIm[j] = 0.0f;
  } else {
    clearState(key);
  }
  key.hasDamper = note.hasDamper;
  key.damperDecay = note.damperDecay;
  applyDecay(key);
}

void SympatheticResonance::setDuplex(std::span<const NoteParameters> notes,
                                     const BoardData& board) noexcept {
  for (std::size_t i = 0; i < kDuplex; ++i) {
    Key& record = duplex[i];
    clearWeights(record);
    record.phaseStep.fill(0.0);
    const int first = 51 + 4 * static_cast<int>(i);
    for (int h = first; h <= std::min(first + 3, 87); ++h) {
      if (static_cast<std::size_t>(h) >= notes.size())
        break;
      const NoteParameters& source = notes[static_cast<std::size_t>(h)];
      const int ratio = (h % 3) + 2; // the segment sounds the 2nd, 3rd or 4th harmonic
      const double detune = std::pow(2.0, (((37 * h) % 25) - 12) / 1200.0);
      const double segment = ratio * source.frequency * detune;
      for (int m = 1; m <= 4; ++m) {
        const auto j = static_cast<std::size_t>((h - first) * 4 + m - 1);
        const double w = 2.0 * pi * m * segment;
        record.phaseStep[j] = w * sampleTime;
        if (record.phaseStep[j] >= 0.9 * pi)
          continue;
        record.decay[j] = kDuplexDecay[static_cast<std::size_t>(m - 1)];
        record.radiation[j] = static_cast<float>(source.stringCount * source.tension * m * pi /
                                                 (source.length / ratio));
        const auto input = static_cast<float>(-2.0 * sampleTime / (m * pi * w));
        if (m * segment < board.crossoverHz) {
          record.lowInput[j] = input;
          record.portWeight[j] = record.radiation[j];
        } else {
          record.highInput[j] = input;
        }
      }
    }
    assignOutputs(record, board, std::min(52 + 4 * static_cast<int>(i), 87));
    clearState(record);
    record.hasDamper = false;
    record.damperDecay = 0.0;
    record.damperEngagement = 0.0;
    applyDecay(record);
  }
}

void SympatheticResonance::setStruck(int k, bool struck) noexcept {
  keys[static_cast<std::size_t>(k)].struck = struck;
}

void SympatheticResonance::setDamperEngagement(int k, double engagement, bool settled) noexcept {
  Key& key = keys[static_cast<std::size_t>(k)];
  const double change = std::abs(engagement - key.damperEngagement);
  // Small steps on the way are gathered; the end of the travel is always taken, or a damper
  // released in short sections would stop just short of holding its string.
  if (change == 0.0 || (change < 0.005 && !settled))
    return;
  key.damperEngagement = engagement;
  applyDecay(key);
}

void SympatheticResonance::applyDecay(Key& key) noexcept {
  const double e = key.hasDamper ? key.damperEngagement : 0.0;
  for (std::size_t j = 0; j < kModes; ++j) {
    const double r =
        std::exp(sampleTime * (-e * key.damperDecay * key.damperWeight[j] - key.decay[j]));
    key.poleRe[j] = static_cast<float>(r * std::cos(key.phaseStep[j]));
    key.poleIm[j] = static_cast<float>(r * std::sin(key.phaseStep[j]));
  }
}

void SympatheticResonance::assignOutputs(Key& key, const BoardData& board, int k) noexcept {
  const BoardData::KeyPort& port = board.keyPorts[static_cast<std::size_t>(k)];
  key.ports = {port.lower, port.upper};
  key.portFraction = port.blend;
  key.listeningPort = port.blend < 0.5f ? port.lower : port.upper;
  const auto weights = board.zoneWeights(k);
  key.zone = static_cast<int>(std::max_element(weights.begin(), weights.end()) - weights.begin());
}

bool SympatheticResonance::isFree(const Key& key) const noexcept {
  return !key.hasDamper || key.damperEngagement < kFullyDamped;
}

void SympatheticResonance::renderKey(Key& key, bool excite, const float* portMotion,
                                     const float* highBand, std::size_t count) noexcept {
  const float a = excite ? coupling * key.portFraction : 0.0f;
  const float b = excite ? coupling * (1.0f - key.portFraction) : 0.0f;
  const auto first = static_cast<std::size_t>(key.ports[0]);
  const auto second = static_cast<std::size_t>(key.ports[1]);
  const auto port = static_cast<std::size_t>(key.listeningPort);
  const std::size_t zone = kPorts + static_cast<std::size_t>(key.zone);
  // The string hears the blend of its two ports (the low band through the low-input weights,
  // the high band through the high-input weights) in the same sample, and its bridge force
  // goes into the port and zone lanes.
  dsp::modal::BlendDrive drive;
  drive.signals = {
      dsp::modal::BlendDrive::Signal{portMotion + first * kMaxSection,
                                     portMotion + second * kMaxSection, key.lowInput.data()},
      dsp::modal::BlendDrive::Signal{highBand + first * kMaxSection,
                                     highBand + second * kMaxSection, key.highInput.data()}};
  drive.first = b;
  drive.second = a;
  const StringTaps taps({dsp::modal::Tap{key.portWeight.data(), nullptr,
                                         accumulators.data() + port * kMaxSection * kLanes},
                         dsp::modal::Tap{key.radiation.data(), nullptr,
                                         accumulators.data() + zone * kMaxSection * kLanes}});
  dsp::modal::ring<dsp::modal::Turn::sineFirst>(
      {key.poleRe.data(), key.poleIm.data(), key.stateRe.data(), key.stateIm.data()},
      dsp::modal::GroupRange{0, kModes / kLanes}, drive, taps, count);
  used[port] = true;
  used[zone] = true;
  float energy = 0.0f;
  for (std::size_t j = 0; j < kModes; ++j)
    energy += key.radiation[j] * key.radiation[j] *
              (key.stateRe[j] * key.stateRe[j] + key.stateIm[j] * key.stateIm[j]);
  key.active = energy > kSilentEnergy;
  if (!key.active)
    clearState(key);
}

bool SympatheticResonance::render(bool excite, std::span<const float> motionRows,
                                  std::span<const float> highRows, std::size_t count,
                                  std::span<float> forceRows, std::span<float> zoneRows) noexcept {
  constexpr std::size_t kPortRows = kPorts * kMaxSection;
  if (coupling <= 0.0f || motionRows.size() < kPortRows || highRows.size() < kPortRows ||
      forceRows.size() < kPortRows || zoneRows.size() < kZones * kMaxSection)
    return false;
  const float* portMotion = motionRows.data();
  const float* highBand = highRows.data();
  float* portForce = forceRows.data();
  float* zones = zoneRows.data();
  count = std::min(count, kMaxSection);
  bool rendered = false;
  const auto begin = [&] {
    if (!rendered) {
      for (std::size_t slot = 0; slot < kPorts + kZones; ++slot)
        std::fill_n(accumulators.data() + slot * kMaxSection * kLanes, count * kLanes, 0.0f);
      used.fill(false);
      rendered = true;
    }
  };
  for (Key& key : keys) {
    const bool excited = excite && !key.struck && isFree(key);
    if (!excited && !key.active)
      continue;
    begin();
    renderKey(key, excited, portMotion, highBand, count);
  }
  for (Key& record : duplex) {
    if (!excite && !record.active)
      continue;
    begin();
    renderKey(record, excite, portMotion, highBand, count);
  }
  if (!rendered)
    return false;

  for (std::size_t p = 0; p < kPorts + kZones; ++p) {
    const float* lanes = accumulators.data() + p * kMaxSection * kLanes;
    if (p < kPorts) {
      float* out = portForce + p * kMaxSection;
      if (!used[p]) {
        std::fill_n(out, count, 0.0f);
        continue;
      }
      for (std::size_t i = 0; i < count; ++i)
        out[i] = coupling * dsp::sumLanes(load8(lanes + i * kLanes));
    } else if (used[p]) {
      float* out = zones + (p - kPorts) * kMaxSection;
      for (std::size_t i = 0; i < count; ++i)
        out[i] += coupling * dsp::sumLanes(load8(lanes + i * kLanes));
    }
  }
  return true;
}

const std::array<bool, kPorts>& SympatheticResonance::listeningPorts() noexcept {
  listening.fill(false);
  for (const Key& key : keys)
    if (isFree(key) && !key.struck)
      listening[static_cast<std::size_t>(key.ports[0])] =
          listening[static_cast<std::size_t>(key.ports[1])] = true;
  for (const Key& record : duplex)
    listening[static_cast<std::size_t>(record.ports[0])] =
        listening[static_cast<std::size_t>(record.ports[1])] = true;
  return listening;
}

float SympatheticResonance::energyOf(int k) const noexcept {
  const Key& key = keys[static_cast<std::size_t>(k)];
  float energy = 0.0f;
  for (std::size_t j = 0; j < kModes; ++j)
    energy += key.radiation[j] * key.radiation[j] *
              (key.stateRe[j] * key.stateRe[j] + key.stateIm[j] * key.stateIm[j]);
  return energy;
}

bool SympatheticResonance::isRinging() const noexcept {
  const auto active = [](const Key& key) { return key.active; };
  return std::any_of(keys.begin(), keys.end(), active) ||
         std::any_of(duplex.begin(), duplex.end(), active);
}

int SympatheticResonance::countActiveKeys() const noexcept {
  return static_cast<int>(
      std::count_if(keys.begin(), keys.end(), [](const Key& key) { return key.active; }));
}

} // namespace norva::piano
