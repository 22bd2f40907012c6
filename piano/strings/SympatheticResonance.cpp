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

// A string's partials 9 to 16 are left out when the 9th lies above this, Hz (strings from
// about E4 up). Measured: the renders of pedalled pieces and phrases move by 102 to 113 dB
// below the signal, single notes with the pedal by 104 dB and more.
constexpr double kUpperTopHz = 3000.0;

// Groups of 8 modes per string.
constexpr std::size_t kGroups = SympatheticResonance::kModes / kLanes;

// A group is let be (its state set to zero, not rung) while its state, rung or let be, cannot
// differ from the one that ringing it all along would have given by the square root of this
// weighted energy: no pole grows, so that difference is at most what was set to zero and what
// the drives of the sections let be could have brought, both decaying as the group's slowest
// mode. Measured: pedalled pieces move by 97.7 dB (rms) and more below the signal, a quarter
// of the groups the chorale rang are let be.
constexpr float kQuietEnergy = 1e-10f;
// A weighted amplitude that no quiet group reaches: the group is rung.
constexpr float kLoud = 1e30f;

// The sum of the magnitudes of x[0..count), eight lanes at a time.
NORVA_HOT_KERNEL float sumOfMagnitudes(const float* x, std::size_t count) noexcept {
  dsp::Float8 sum{};
  std::size_t t = 0;
  for (; t + kLanes <= count; t += kLanes) {
    const dsp::Float8 v = load8(x + t);
    sum += v < 0.0f ? -v : v;
  }
  float total = dsp::sumLanes(sum);
  for (; t < count; ++t)
    total += std::abs(x[t]);
  return total;
}

// out[t] = first * rowA[t] + second * rowB[t]: the blend of a string's two ports, rounded as
// the kernel's own arithmetic (fused on CPUs with FMA).
NORVA_HOT_KERNEL void blendRows(float first, const float* rowA, float second, const float* rowB,
                                float* out, std::size_t count) noexcept {
  for (std::size_t t = 0; t < count; ++t)
    out[t] = first * rowA[t] + second * rowB[t];
}

} // namespace

void SympatheticResonance::clearState(std::size_t s) noexcept {
  std::fill_n(modes.stateRe.data() + s * kModes, kModes, 0.0f);
  std::fill_n(modes.stateIm.data() + s * kModes, kModes, 0.0f);
  strings[s].active = false;
  std::fill_n(held.begin() + static_cast<std::ptrdiff_t>(s * kGroups), kGroups, 0.0f);
  std::fill_n(doubt.begin() + static_cast<std::ptrdiff_t>(s * kGroups), kGroups, 0.0f);
}

void SympatheticResonance::clearWeights(std::size_t s) noexcept {
  for (auto* row : {&modes.lowInput, &modes.highInput, &modes.radiation, &modes.portWeight})
    std::fill_n(row->data() + s * kModes, kModes, 0.0f);
  strings[s].decay.fill(1.0);
  strings[s].damperWeight.fill(1.0);
}

// A group without partials has no weights and its state stays zero: ringing it adds nothing.
void SympatheticResonance::findLiveGroups(std::size_t s) noexcept {
  const float* radiation = modes.radiation.data() + s * kModes;
  std::uint8_t live = 0;
  for (std::size_t g = 0; g < kGroups; ++g)
    if (std::any_of(radiation + g * kLanes, radiation + (g + 1) * kLanes,
                    [](float w) { return w != 0.0f; }))
      live |= static_cast<std::uint8_t>(1u << g);
  strings[s].liveGroups = live;
  // A drive of summed magnitude X on a signal moves mode j by at most |w_j| X (no pole grows):
  // the group's weighted energy by at most X^2 times the sum of (radiation_j w_j)^2 per signal
  // (twice that for the two signals together).
  for (std::size_t g = 0; g < kGroups; ++g) {
    float low = 0.0f, high = 0.0f;
    for (std::size_t j = s * kModes + g * kLanes; j < s * kModes + (g + 1) * kLanes; ++j) {
      const float r = modes.radiation[j];
      low += (r * modes.lowInput[j]) * (r * modes.lowInput[j]);
      high += (r * modes.highInput[j]) * (r * modes.highInput[j]);
    }
    reachLow[s * kGroups + g] = low;
    reachHigh[s * kGroups + g] = high;
  }
}

float SympatheticResonance::groupEnergy(std::size_t o) const noexcept {
  float energy = 0.0f;
  for (std::size_t j = o; j < o + kLanes; ++j)
    energy += modes.radiation[j] * modes.radiation[j] *
              (modes.stateRe[j] * modes.stateRe[j] + modes.stateIm[j] * modes.stateIm[j]);
  return energy;
}

float SympatheticResonance::stringEnergy(std::size_t s) const noexcept {
  const std::size_t o = s * kModes;
  float energy = 0.0f;
  for (std::size_t j = o; j < o + kModes; ++j)
    energy += modes.radiation[j] * modes.radiation[j] *
              (modes.stateRe[j] * modes.stateRe[j] + modes.stateIm[j] * modes.stateIm[j]);
  return energy;
}

SympatheticResonance::ModeWeights SympatheticResonance::weights(std::size_t s) const noexcept {
  const std::size_t o = std::min(s, kStrings - 1) * kModes;
  return {{modes.lowInput.data() + o, kModes},
          {modes.highInput.data() + o, kModes},
          {modes.radiation.data() + o, kModes},
          {modes.portWeight.data() + o, kModes}};
}

void SympatheticResonance::prepare(double sampleRate) {
  sampleTime = 1.0 / sampleRate;
  accumulators.allocate((kPorts + kZones) * kMaxSection * kLanes);
  driveRows.allocate(kStrings * 2 * kMaxSection);
  used.fill(false);
  reset();
}

void SympatheticResonance::reset() noexcept {
  for (std::size_t s = 0; s < kStrings; ++s)
    clearState(s);
}

void SympatheticResonance::setNote(int k, const NoteParameters& note, const Voicing& voicing,
                                   const BoardData& board,
                                   std::span<const std::complex<float>> bridgeCoupling,
                                   bool keepVibration) noexcept {
  const auto s = static_cast<std::size_t>(k);
  Key& key = strings[s];
  const std::size_t o = s * kModes;
  const double B = note.inharmonicity * voicing.inharmonicity;
  const double sigma1 = note.fundamentalDecay / voicing.sustain;
  const double b2 = note.frequencyDamping * voicing.trebleDamping;
  const double f = note.frequency, T = note.tension, L = note.length;
  clearWeights(s);
  const int partials = std::min(note.partialCount, static_cast<int>(kModes));
  // The upper 8 partials are left out whole once they all lie above kUpperTopHz: what they
  // add is far below hearing, and a group of modes left out costs nothing to ring.
  const bool upperLeftOut = partialFrequency(f, B, static_cast<int>(kLanes) + 1) >= kUpperTopHz;
  for (int n = 1; n <= static_cast<int>(kModes); ++n) {
    const auto j = static_cast<std::size_t>(n - 1);
    const double fn = partialFrequency(f, B, n);
    const double w = 2.0 * pi * fn;
    key.phaseStep[j] = w * sampleTime;
    if (n > partials || key.phaseStep[j] >= 0.98 * pi || (j >= kLanes && upperLeftOut))
      continue; // silent: decay 1 per second, no weights
    key.decay[j] = sigma1 + b2 * (fn * fn - f * f);
    if (j < bridgeCoupling.size())
      key.decay[j] += bridgeCoupling[j].real();
    modes.radiation[o + j] = static_cast<float>(n * T * pi / L);
    const auto input = static_cast<float>(-2.0 * sampleTime / (n * pi * w));
    if (fn < board.crossoverHz) {
      modes.lowInput[o + j] = input;
      modes.portWeight[o + j] = modes.radiation[o + j];
    } else {
      modes.highInput[o + j] = input;
    }
    key.damperWeight[j] = damperEfficiency(note, n);
  }
  assignOutputs(key, board, k);
  findLiveGroups(s);
  if (keepVibration) {
    // Partials that fell silent (beyond the note's partials or too close to Nyquist) let go
    // of their vibration; the others ring on at their new pitch and decay.
    for (std::size_t j = o; j < o + kModes; ++j)
      if (modes.radiation[j] == 0.0f)
        modes.stateRe[j] = modes.stateIm[j] = 0.0f;
    // Ringing on, every group is rung in the next section before it may be let be.
    std::fill_n(held.begin() + static_cast<std::ptrdiff_t>(s * kGroups), kGroups, kLoud);
  } else {
    clearState(s);
  }
  key.hasDamper = note.hasDamper;
  key.damperDecay = note.damperDecay;
  turnSteps(s);
  applyDecay(s);
}

void SympatheticResonance::setDuplex(std::span<const NoteParameters> notes,
                                     const BoardData& board) noexcept {
  for (std::size_t i = 0; i < kDuplex; ++i) {
    const std::size_t s = kKeys + i;
    const std::size_t o = s * kModes;
    Key& record = strings[s];
    clearWeights(s);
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
        modes.radiation[o + j] = static_cast<float>(source.stringCount * source.tension * m * pi /
                                                    (source.length / ratio));
        const auto input = static_cast<float>(-2.0 * sampleTime / (m * pi * w));
        if (m * segment < board.crossoverHz) {
          modes.lowInput[o + j] = input;
          modes.portWeight[o + j] = modes.radiation[o + j];
        } else {
          modes.highInput[o + j] = input;
        }
      }
    }
    assignOutputs(record, board, std::min(52 + 4 * static_cast<int>(i), 87));
    findLiveGroups(s);
    clearState(s);
    record.hasDamper = false;
    record.damperDecay = 0.0;
    record.damperEngagement = 0.0;
    turnSteps(s);
    applyDecay(s);
  }
}

void SympatheticResonance::setStruck(int k, bool struck) noexcept {
  strings[static_cast<std::size_t>(k)].struck = struck;
}

void SympatheticResonance::setDamperEngagement(int k, double engagement, bool settled) noexcept {
  const auto s = static_cast<std::size_t>(k);
  Key& key = strings[s];
  const double change = std::abs(engagement - key.damperEngagement);
  // Small steps on the way are gathered; the end of the travel is always taken, or a damper
  // released in short sections would stop just short of holding its string.
  if (change == 0.0 || (change < 0.005 && !settled))
    return;
  key.damperEngagement = engagement;
  applyDecay(s);
}

void SympatheticResonance::applyDecay(std::size_t s) noexcept {
  const Key& key = strings[s];
  const double e = key.hasDamper ? key.damperEngagement : 0.0;
  for (std::size_t j = 0; j < kModes; ++j) {
    const double r =
        std::exp(sampleTime * (-e * key.damperDecay * key.damperWeight[j] - key.decay[j]));
    modes.poleRe[s * kModes + j] = static_cast<float>(r * key.cosStep[j]);
    modes.poleIm[s * kModes + j] = static_cast<float>(r * key.sinStep[j]);
  }
  // The poles' rounding to floats may lengthen them by a few parts in 1e8 per sample.
  for (std::size_t g = 0; g < kGroups; ++g) {
    double largest = -1e300;
    for (std::size_t j = g * kLanes; j < (g + 1) * kLanes; ++j)
      largest = std::max(largest,
                         sampleTime * (-e * key.damperDecay * key.damperWeight[j] - key.decay[j]));
    logRadius[s * kGroups + g] = static_cast<float>(largest + 1e-7);
  }
}

// The turn per sample does not move with the damper: worked out once per design.
void SympatheticResonance::turnSteps(std::size_t s) noexcept {
  Key& key = strings[s];
  for (std::size_t j = 0; j < kModes; ++j) {
    key.cosStep[j] = std::cos(key.phaseStep[j]);
    key.sinStep[j] = std::sin(key.phaseStep[j]);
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

void SympatheticResonance::renderRun(const std::size_t* run, const bool* excited,
                                     std::size_t runLength, const float* portMotion,
                                     const float* highBand, std::size_t count) noexcept {
  // Every string of a run listens to the same port and radiates into the same zone, so one
  // pass of the kernel adds their groups to those lanes in string order, as one string after
  // the other would.
  std::array<std::size_t, kMaxRun * kGroups> live{};
  std::size_t liveCount = 0;
  for (std::size_t i = 0; i < runLength; ++i) {
    const std::size_t s = run[i];
    const Key& key = strings[s];
    // The string hears the blend of its two ports: the low band through the low-input
    // weights, the high band through the high-input weights, in the same sample.
    const float a = excited[i] ? coupling * key.portFraction : 0.0f;
    const float b = excited[i] ? coupling * (1.0f - key.portFraction) : 0.0f;
    const auto first = static_cast<std::size_t>(key.ports[0]) * kMaxSection;
    const auto second = static_cast<std::size_t>(key.ports[1]) * kMaxSection;
    float* rows = driveRows.data() + 2 * s * kMaxSection;
    blendRows(b, portMotion + first, a, portMotion + second, rows, count);
    blendRows(b, highBand + first, a, highBand + second, rows + kMaxSection, count);
    // The blend's summed magnitudes, at most those of its two ports' signals blended.
    const auto lower = static_cast<std::size_t>(key.ports[0]);
    const auto upper = static_cast<std::size_t>(key.ports[1]);
    const float low = b * portLow[lower] + a * portLow[upper];
    const float high = b * portHigh[lower] + a * portHigh[upper];
    for (std::size_t g = 0; g < kGroups; ++g) {
      if (((key.liveGroups >> g) & 1u) == 0)
        continue;
      const std::size_t group = s * kGroups + g, o = s * kModes + g * kLanes;
      // A quiet group is let be while what that leaves out, with what was left out before,
      // stays below the limit.
      const float decay = std::exp(static_cast<float>(count) * logRadius[group]);
      const float drive =
          std::sqrt(2.0f * (low * low * reachLow[group] + high * high * reachHigh[group]));
      const float letBe = decay * (held[group] + doubt[group]) + drive;
      if (letBe * letBe < kQuietEnergy) {
        std::fill_n(modes.stateRe.data() + o, kLanes, 0.0f);
        std::fill_n(modes.stateIm.data() + o, kLanes, 0.0f);
        held[group] = 0.0f;
        doubt[group] = letBe;
        continue;
      }
      doubt[group] *= decay;
      live[liveCount++] = o;
    }
  }
  const Key& lead = strings[run[0]];
  const auto port = static_cast<std::size_t>(lead.listeningPort);
  const std::size_t zone = kPorts + static_cast<std::size_t>(lead.zone);
  // A port's or zone's lanes are cleared when a run first adds to them in this section.
  for (const std::size_t slot : {port, zone})
    if (!used[slot])
      std::fill_n(accumulators.data() + slot * kMaxSection * kLanes, count * kLanes, 0.0f);
  // The bridge force goes into the port and zone lanes.
  const StringTaps taps({dsp::modal::Tap{modes.portWeight.data(), nullptr,
                                         accumulators.data() + port * kMaxSection * kLanes},
                         dsp::modal::Tap{modes.radiation.data(), nullptr,
                                         accumulators.data() + zone * kMaxSection * kLanes}});
  const dsp::modal::SetSignalsDrive drive{driveRows.data(), kMaxSection, kModes,
                                          modes.lowInput.data(), modes.highInput.data()};
  dsp::modal::ring<dsp::modal::Turn::sineFirst>(
      {modes.poleRe.data(), modes.poleIm.data(), modes.stateRe.data(), modes.stateIm.data()},
      dsp::modal::GroupList{live.data(), liveCount}, drive, taps, count);
  used[port] = true;
  used[zone] = true;
  for (std::size_t i = 0; i < liveCount; ++i) {
    const float energy = groupEnergy(live[i]);
    held[live[i] / kLanes] = std::sqrt(energy);
  }
  for (std::size_t i = 0; i < runLength; ++i) {
    const std::size_t s = run[i];
    strings[s].active = stringEnergy(s) > kSilentEnergy;
    // A silent string that nothing drives is set to rest; one that is driven keeps what it
    // holds, its quiet groups let be as above.
    if (!strings[s].active && !excited[i])
      clearState(s);
  }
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
  // Consecutive strings that share their port and zone are rung together.
  std::array<std::size_t, kMaxRun> run{};
  std::array<bool, kMaxRun> runExcited{};
  std::size_t runLength = 0;
  for (std::size_t s = 0; s < kStrings; ++s) {
    const Key& key = strings[s];
    // Key strings listen unless struck or damped; the duplex segments always do.
    const bool excited = excite && (s >= kKeys || (!key.struck && isFree(key)));
    if (!excited && !key.active)
      continue;
    if (!rendered) {
      used.fill(false);
      rendered = true;
      // What the ports' signals can bring into quiet groups (nothing without excitation).
      for (std::size_t p = 0; p < kPorts; ++p) {
        portLow[p] = excite ? sumOfMagnitudes(portMotion + p * kMaxSection, count) : 0.0f;
        portHigh[p] = excite ? sumOfMagnitudes(highBand + p * kMaxSection, count) : 0.0f;
      }
    }
    if (runLength > 0) {
      const Key& lead = strings[run[0]];
      if (runLength == kMaxRun || key.listeningPort != lead.listeningPort ||
          key.zone != lead.zone) {
        renderRun(run.data(), runExcited.data(), runLength, portMotion, highBand, count);
        runLength = 0;
      }
    }
    run[runLength] = s;
    runExcited[runLength] = excited;
    ++runLength;
  }
  if (runLength > 0)
    renderRun(run.data(), runExcited.data(), runLength, portMotion, highBand, count);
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
      dsp::modal::writeLanes(lanes, coupling, out, count);
    } else if (used[p]) {
      // The scaled sums are rounded before they are added (not fused with the add).
      float* out = zones + (p - kPorts) * kMaxSection;
      std::array<float, kMaxSection> scaled;
      dsp::modal::writeLanes(lanes, coupling, scaled.data(), count);
      for (std::size_t i = 0; i < count; ++i)
        out[i] += scaled[i];
    }
  }
  return true;
}

const std::array<bool, kPorts>& SympatheticResonance::listeningPorts() noexcept {
  listening.fill(false);
  for (std::size_t s = 0; s < kStrings; ++s) {
    const Key& key = strings[s];
    if (s >= kKeys || (isFree(key) && !key.struck))
      listening[static_cast<std::size_t>(key.ports[0])] =
          listening[static_cast<std::size_t>(key.ports[1])] = true;
  }
  return listening;
}

float SympatheticResonance::energyOf(int k) const noexcept {
  return stringEnergy(static_cast<std::size_t>(k));
}

bool SympatheticResonance::isRinging() const noexcept {
  return std::any_of(strings.begin(), strings.end(), [](const Key& key) { return key.active; });
}

int SympatheticResonance::countActiveKeys() const noexcept {
  return static_cast<int>(std::count_if(strings.begin(), strings.begin() + kKeys,
                                        [](const Key& key) { return key.active; }));
}

} // namespace norva::piano
