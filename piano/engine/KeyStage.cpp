/*
 * Builds, tunes and renders the 88 keys, then mixes each sounding key's bridge force into the
 * section buses. setModel fills per-key tables (partial, modal and zone levels, high-pass
 * coefficients and states) that render reads, and both setModel and retune derive the coefficients
 * from sampleTime, which prepare sets. render clears the buses and collects sounding keys into
 * batches of KeyLanes::kWidth. mixKeys renders each batch's strings into lane rows, mixes them
 * into the direct pair and zones, high-passes the rows together, adds them to the ports and
 * records keys that fell silent.
 */
#include "piano/engine/KeyStage.h"

#include "dsp/Simd.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

void KeyStage::prepare(double sampleRate) {
  // Clearing the flag makes the next call recompute every gain even when the bass and treble
  // levels are unchanged.
  registerGainsValid = false;
  setRegisterLevels(bass, treble);
  sampleTime = 1.0 / sampleRate;
  for (PianoKey& key : keys)
    key.prepare(sampleRate);
  direct.prepare(sampleRate);
}

void KeyStage::reset() noexcept {
  for (PianoKey& key : keys)
    key.reset();
  // Only the states are cleared; the coefficients set by setModel or retune stay.
  for (auto& state : highPass)
    state.fill({});
  direct.reset();
  peak.fill(0.0f);
}

void KeyStage::setModel(const ScaleDesign& design, const Soundboard& board,
                        const KeyValues& frequencies) noexcept {
  const BoardData& data = board.data();
  for (std::size_t k = 0; k < kKeys; ++k) {
    const int note = noteOfKey(k);
    const NoteParameters parameters = computeTunedNote(design, note, frequencies[k]);
    PianoKey& key = keys[k];
    key.setNote(parameters);
    key.setBridgeCoupling(board.bridgeCoupling(static_cast<int>(k)));
    key.setLongitudinalCoupling(data.longitudinalCoupling);
    // Partial n goes to index n - 1, so the loop starts at 1.
    for (int n = 1; n <= static_cast<int>(PianoChorus::kMaxPartials); ++n)
      partialLevels[k][static_cast<std::size_t>(n - 1)] =
          static_cast<float>(data.partialLevel(note, n));
    key.setPartialLevels(partialLevels[k]);
    modalLevel[k] = static_cast<float>(data.keyModalLevel(note));
    zoneLevel[k] = static_cast<float>(data.keyZoneLevel(note));
    // Two one-poles at half the fundamental keep sub-fundamental motion off the board.
    highPassCoefficient[k] =
        dsp::filters::smoothingForCutoff(0.5 * parameters.frequency, sampleTime);
    // Cleared so the new coefficient does not start from the previous model's filter state.
    highPass[k].fill({});
  }
}

void KeyStage::retune(const ScaleDesign& design, const KeyValues& frequencies) noexcept {
  for (std::size_t k = 0; k < kKeys; ++k) {
    const NoteParameters parameters = computeTunedNote(design, noteOfKey(k), frequencies[k]);
    keys[k].retune(parameters);
    // The high-pass states are kept, so a retuned key's filter carries on without a jump.
    highPassCoefficient[k] =
        dsp::filters::smoothingForCutoff(0.5 * parameters.frequency, sampleTime);
  }
}

void KeyStage::setRegisterLevels(float bassDb, float trebleDb) noexcept {
  // The exact comparison makes an unchanged pair cost nothing per call.
  if (registerGainsValid && bassDb == bass && trebleDb == treble)
    return;
  bass = bassDb;
  treble = trebleDb;
  for (std::size_t k = 0; k < kKeys; ++k) {
    // The bass level is full up to note 36 and gone at 48; the treble starts at 66 and is
    // full from 84.
    const double wb = std::clamp((27.0 - static_cast<double>(k)) / 12.0, 0.0, 1.0);
    const double wt = std::clamp((static_cast<double>(k) - 45.0) / 18.0, 0.0, 1.0);
    registerGain[k] = static_cast<float>(std::pow(10.0, (bassDb * wb + trebleDb * wt) / 20.0));
  }
  registerGainsValid = true;
}

void KeyStage::followGlides(std::size_t count) noexcept {
  for (PianoKey& key : keys)
    key.followGlide(count);
}

int KeyStage::countSounding() const noexcept {
  return static_cast<int>(std::count_if(keys.begin(), keys.end(),
                                        [](const PianoKey& key) { return key.isSounding(); }));
}

float KeyStage::takePeak(std::size_t k) noexcept {
  // A silent key reports 0, and its stored peak is cleared either way.
  const float taken = keys[k].isSounding() ? peak[k] : 0.0f;
  peak[k] = 0.0f;
  return taken;
}

bool KeyStage::render(std::size_t count, SectionBuses& buses, const BoardData& data) noexcept {
  // mixKeys only adds to the buses, so each render first zeroes the count samples it writes.
  const std::size_t n = count;
  for (SectionBlock& block : buses.ports)
    std::fill_n(block.data(), n, 0.0f);
  for (SectionBlock& block : buses.zones)
    std::fill_n(block.data(), n, 0.0f);
  std::fill_n(buses.directLeft.data(), n, 0.0f);
  std::fill_n(buses.directRight.data(), n, 0.0f);
  // Reset here so fellSilent lists only keys that went silent in this render.
  silentCount = 0;

  // The sounding keys, eight at a time side by side.
  bool anySounding = false;
  std::array<std::size_t, KeyLanes::kWidth> batch{};
  std::size_t batchSize = 0;
  for (std::size_t k = 0; k < kKeys; ++k) {
    if (!keys[k].isSounding())
      continue;
    anySounding = true;
    // Keys go in ascending order: eleven sounding keys make one full batch of eight, then a batch
    // of three after the loop.
    batch[batchSize++] = k;
    if (batchSize == KeyLanes::kWidth) {
      mixKeys(batch, batchSize, n, buses, data);
      batchSize = 0;
    }
  }
  if (batchSize > 0)
    mixKeys(batch, batchSize, n, buses, data);
  return anySounding;
}

void KeyStage::mixKeys(const std::array<std::size_t, KeyLanes::kWidth>& batch, std::size_t size,
                       std::size_t n, SectionBuses& buses, const BoardData& data) noexcept {
  std::array<float, KeyLanes::kWidth> coefficients{};
  std::array<KeyLanes::HighPass*, KeyLanes::kWidth> states{};
  std::array<PianoKey*, KeyLanes::kWidth> batchKeys{};
  std::array<std::span<float>, KeyLanes::kWidth> forces{};
  for (std::size_t l = 0; l < size; ++l) {
    batchKeys[l] = &keys[batch[l]];
    forces[l] = lanes.row(l, n);
    // The row still holds the previous batch's high-passed output, so it is zeroed before the key
    // renders.
    std::fill(forces[l].begin(), forces[l].end(), 0.0f);
    batchKeys[l]->renderStrings(forces[l]); // the glide moves with the dampers' ticks
  }
  // Runs once all of the batch's strings are rendered, over the whole batch together.
  PianoKey::addLongitudinal({batchKeys.data(), size}, {forces.data(), size});
  // Each key in order adds its force to the direct sound and the zones, and keeps its peak.
  for (std::size_t l = 0; l < size; ++l) {
    const std::size_t k = batch[l];
    const std::span<const float> x = forces[l];
    const float g = registerGain[k];
    const float pl = DirectPath::kLevel * direct.leftGain(k) * g;
    const float pr = DirectPath::kLevel * direct.rightGain(k) * g;
    // The peak keeps growing over sections until takePeak clears it.
    peak[k] = dsp::peakOf(x.data(), n, peak[k]);
    for (std::size_t i = 0; i < n; ++i) {
      buses.directLeft[i] += pl * x[i];
      buses.directRight[i] += pr * x[i];
    }
    const auto w = data.zoneWeights(static_cast<int>(k));
    for (std::size_t z = 0; z < kZones; ++z) {
      if (w[z] == 0.0f)
        continue;
      const float gain = w[z] * zoneLevel[k] * g;
      for (std::size_t i = 0; i < n; ++i)
        buses.zones[z][i] += gain * x[i];
    }
    coefficients[l] = highPassCoefficient[k];
    states[l] = &highPass[k];
  }
  // The ports take the twice high-passed force, split between the key's two ports.
  lanes.highPass(size, n, coefficients, states);
  for (std::size_t l = 0; l < size; ++l) {
    const std::size_t k = batch[l];
    const std::span<const float> y = lanes.row(l, n);
    const BoardData::KeyPort& port = data.keyPorts[k];
    float* portA = buses.ports[static_cast<std::size_t>(port.lower)].data();
    float* portB = buses.ports[static_cast<std::size_t>(port.upper)].data();
    // blend splits the force: q = 0.25 sends 75% to the lower port and 25% to the upper.
    const float q = port.blend;
    const float m = registerGain[k] * modalLevel[k];
    for (std::size_t i = 0; i < n; ++i) {
      portA[i] += (1.0f - q) * m * y[i];
      portB[i] += q * m * y[i];
    }
    PianoKey& key = keys[k];
    // Checked after mixing, so a key's last section still reaches every bus before it is released.
    key.releaseIfSilent();
    if (!key.isSounding())
      silent[silentCount++] = k;
  }
}

} // namespace norva::piano
