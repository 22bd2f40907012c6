#include "piano/engine/PianoEngine.h"

#include "dsp/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace norva::piano {

namespace {

using dsp::pi;
// How long the soundboard stage keeps running after the last activity, seconds.
constexpr double kTailSeconds = 1.5;
// Sounding keys that copy the modes they read in place per block while a newer set of modes
// waits (about 40 kB each; a stroke copies the rest at once).
constexpr std::size_t kLentKeysPerBlock = 4;
// Gain of every section output against the board's own level (the frame, board and zones).
constexpr float kSectionGain = 0.07f;
// Touch dynamics expand velocities around this one; the expanded velocity keeps at least
// kLeastVelocity.
constexpr float kDynamicsCentre = 0.45f;
constexpr float kLeastVelocity = 0.02f;
// Random spread of every stroke: of the hammer speed and of the felt's hardness.
constexpr double kSpeedJitter = 0.02;
constexpr double kHardnessJitter = 0.04;

float clampUnit(float x) {
  return std::clamp(x, 0.0f, 1.0f);
}

} // namespace

PianoEngine::PianoEngine(const BoardSet& boards)
    : activity(std::make_unique<EngineActivity>()), soundboard(boards), boardSet(boards) {
  damperSoftness.fill(1.0f);
  damperReference.fill(0.0f);
}

void PianoEngine::prepare(double newSampleRate) {
  sampleRate = newSampleRate;
  sampleTime = 1.0 / newSampleRate;
  modeLibrary.stop(); // its worker reads the soundboard's couplings
  keys.prepare(newSampleRate);
  sympathetic.prepare(newSampleRate);
  soundboard.prepare(newSampleRate);
  frame.prepare(newSampleRate);
  noises.prepare(newSampleRate);
  dampers.prepare(newSampleRate);
  prepared = true;
  clock = 0;
  controlledUntil = 0;
  setModel(model);
  updatePanning();
  publishCountdown = static_cast<int>(std::floor(0.02 / sampleTime));
  modeLibrary.prepare(newSampleRate, soundboard, boardSet, modeDesign());
}

void PianoEngine::reset() noexcept {
  keys.reset();
  sympathetic.reset();
  soundboard.reset();
  frame.reset();
  noises.reset();
  dampers.reset();
  tailSamples = 0;
  for (std::size_t k = 0; k < kKeys; ++k) {
    damperSoftness[k] = 1.0f;
    damperReference[k] = 0.0f;
    applyDamper(k, 1.0);
    sympathetic.strings().setStruck(static_cast<int>(k), false);
  }
}

void PianoEngine::setModel(ModelKind kind) noexcept {
  model = kind;
  if (!prepared)
    return;
  modeLibrary.request(modeDesign());
  const ScaleDesign& design = scaleDesign(kind);
  soundboard.select(kind);
  soundboard.setPerspective(perspective[0], perspective[1]);
  const BoardData& data = board();

  keys.setModel(design, soundboard, tuning);

  frame.setBoard(data);

  outputLevel = static_cast<float>(std::pow(10.0, data.outputDb / 20.0));
  inverseOutputLevel = 1.0f / outputLevel;
  noises.setOutputLevel(outputLevel);

  sympathetic.setCrossover(data.crossoverHz, sampleTime);

  dampers.restDampers();
  damperSoftness.fill(1.0f);
  damperReference.fill(0.0f);
  tailSamples = 0;
  updateSympatheticNotes(false, true);
  updatePanning();
}

void PianoEngine::updateSympatheticNotes(bool keepVibration, bool duplex) noexcept {
  const ScaleDesign& design = scaleDesign(model);
  SympatheticResonance& strings = sympathetic.strings();
  std::array<NoteParameters, kKeys> notes;
  for (std::size_t k = 0; k < kKeys; ++k) {
    notes[k] = computeTunedNote(design, noteOfKey(k), tuning[k]);
    const int index = static_cast<int>(k);
    strings.setNote(index, notes[k], voicing, board(), soundboard.bridgeCoupling(index),
                    keepVibration);
    // A key still sounding plays its own strings (after a new model none sounds).
    strings.setStruck(index, keys[k].isSounding());
    strings.setDamperEngagement(index, dampers.engagement(k), true);
  }
  // The duplex segments and the coupling follow the model and the tuning, not the voicing.
  if (!duplex)
    return;
  strings.setDuplex(notes, board());
  strings.setCoupling(static_cast<float>(board().sympathetic));
}

void PianoEngine::setVoicing(const Voicing& newVoicing) noexcept {
  const bool rebuild = newVoicing.inharmonicity != voicing.inharmonicity ||
                       newVoicing.sustain != voicing.sustain ||
                       newVoicing.trebleDamping != voicing.trebleDamping;
  voicing = newVoicing;
  if (prepared)
    modeLibrary.request(modeDesign());
  // A voicing change keeps the strings' vibration: moving a knob must not cut the ringing.
  if (rebuild && prepared)
    updateSympatheticNotes(true, false);
}

void PianoEngine::setTuning(const KeyValues& frequencies) noexcept {
  tuningWaits = false;
  if (frequencies == tuning)
    return;
  if (prepared && countSoundingKeys() > 0) {
    // Keys still marked sounding in a quiet instrument are let go (nothing can be heard of
    // them), so the tuning need not wait for the next section.
    if (!isQuiet()) {
      waitingTuning = frequencies;
      tuningWaits = true;
      return;
    }
    reset();
  }
  tuning = frequencies;
  if (!prepared)
    return;
  modeLibrary.request(modeDesign());
  keys.retune(scaleDesign(model), tuning);
  updateSympatheticNotes(true, true);
}

void PianoEngine::setStereoImage(float newWidth, float newPosition) noexcept {
  newWidth = clampUnit(newWidth);
  newPosition = clampUnit(newPosition);
  if (newWidth == width && newPosition == position)
    return;
  width = newWidth;
  position = newPosition;
  updatePanning();
}

void PianoEngine::setPerspective(float distance, float warmth) noexcept {
  perspective = {distance, warmth};
  soundboard.setPerspective(distance, warmth);
}

void PianoEngine::setDynamics(float value) noexcept {
  dynamics = std::clamp(value, 0.25f, 4.0f);
}

void PianoEngine::setActionNoise(float value) noexcept {
  noises.setActionNoise(value);
}

void PianoEngine::apply(const EngineSettings& settings) noexcept {
  setVelocityCurve(settings.velocityCurve);
  setStereoImage(settings.width, settings.position);
  setPerspective(settings.distance, settings.warmth);
  setRegisterLevels(settings.bassDb, settings.trebleDb);
  setDynamics(settings.dynamics);
  setActionNoise(settings.actionNoise);
}

void PianoEngine::updatePanning() noexcept {
  keys.setImage(width, position);
  if (!prepared)
    return;
  const BoardData& data = board();
  for (std::size_t z = 0; z < kZones; ++z) {
    const double c = (data.zones[z].centreKey - kLowestNote) / static_cast<double>(kKeys - 1);
    zoneGain[z] = static_cast<float>((1.0 / (1.0 + 1.5 * (c - position) * (c - position))) /
                                     (1.0 / (1.0 + 1.5 * (c - 0.5) * (c - 0.5))) *
                                     std::pow(10.0, data.zoneDb[z] / 20.0));
  }
}

double PianoEngine::hammerSpeedFor(float velocity, double curve) noexcept {
  return std::pow(7.0, std::pow(static_cast<double>(std::clamp(velocity, 0.0f, 1.0f)), curve));
}

void PianoEngine::extendTail(double seconds) noexcept {
  tailSamples = std::max(tailSamples, static_cast<int>(std::floor(seconds / sampleTime)));
}

void PianoEngine::noteOn(int note, float velocity) noexcept {
  if (!isKeyNote(note) || !prepared)
    return;
  // A silent instrument renders no sections, so a waiting tuning may still wait here.
  if (tuningWaits)
    setTuning(waitingTuning);
  const std::size_t k = keyIndexOf(note);
  float e = kDynamicsCentre + (velocity - kDynamicsCentre) * dynamics;
  dampers.press(k);
  e = std::clamp(e, kLeastVelocity, 1.0f);
  // Excitation scale, 1 at MIDI velocity 76 (0.531422257 = 0.27 + 0.73 * (76/127)^2).
  const double s = (0.27 + 0.73 * static_cast<double>(e) * e) / 0.531422257;
  const BoardData& data = board();
  const double r1 = jitter();
  const double v = hammerSpeedFor(e, velocityCurve) * data.dynamicsSpeedFactor(note, e) *
                   (1.0 + kSpeedJitter * r1);

  Strike stroke;
  stroke.hammerSpeed = v;
  stroke.excitationScale = s;
  stroke.unaCorda = unaCorda;
  stroke.upright = scaleDesign(model).upright;
  stroke.voicing = voicing;
  const double r2 = jitter();
  stroke.voicing.hardness *= 1.0 + kHardnessJitter * r2;
  const KeyModes* designed = nullptr;
  if (designedModes) {
    if (modeLibrary.waitsForLentKeys())
      returnLentModes(kKeys);
    designed = modeLibrary.find(k, modeDesign());
  }
  // A key reads its designed modes in place, from the set that stays put while it is lent.
  if (keys[k].strike(stroke, designed, true))
    modeLibrary.lend(k);

  activity->storeFloat(EngineActivity::kVelocity + k, e);
  activity->countStrike(k);

  damperReference[k] = 0.0f;
  damperSoftness[k] = 1.0f;
  keys[k].setDamperEngagement(0.0, true);
  sympathetic.strings().setDamperEngagement(static_cast<int>(k), 0.0, true);
  sympathetic.strings().setStruck(static_cast<int>(k), true);

  noises.keyDown(k, note, v, s, data);
  extendTail(kTailSeconds);
}

void PianoEngine::returnLentModes(std::size_t most) noexcept {
  // Only when the worker has a newer set: keys that sound copy their modes (at most `most` of
  // them), silent ones forget theirs; once all are back the library may take the new set.
  std::size_t copies = 0;
  for (std::size_t k = 0; k < kKeys; ++k) {
    if (!modeLibrary.isLent(k))
      continue;
    if (keys[k].isSounding() && copies++ == most)
      return;
    keys[k].keepModes();
    modeLibrary.giveBack(k);
  }
}

void PianoEngine::noteOff(int note, float velocity) noexcept {
  if (!isKeyNote(note) || !prepared)
    return;
  const std::size_t k = keyIndexOf(note);
  const float r = clampUnit(velocity);
  const bool now = dampers.lift(k, r);
  activity->storeFloat(EngineActivity::kVelocity + k, 0.0f);
  if (now)
    finishRelease(k, r);
}

void PianoEngine::finishRelease(std::size_t k, float r) noexcept {
  const bool willDamp = dampers.willDamp(k, keys[k].getNote().hasDamper);
  // A damper landing on sounding strings pushes the bridge.
  if (noises.keyUp(k, r, willDamp, willDamp && keys[k].isSounding(), board()))
    extendTail(kTailSeconds);
  dampers.setReleaseRate(k, r);
}

void PianoEngine::applyEngagement(std::size_t k, double a, bool settled) noexcept {
  PianoKey& key = keys[k];
  if (a < 0.5) {
    damperSoftness[k] = 1.0f;
    damperReference[k] = 0.0f;
    key.setDamperEngagement(a, settled);
  } else if (damperReference[k] <= 0.0f) {
    damperSoftness[k] = 1.0f;
    damperReference[k] = std::max(key.energy(), 1e-20f);
    key.setDamperEngagement(a, settled);
  } else {
    key.setDamperEngagement(damperSoftness[k] * a, settled);
  }
  sympathetic.strings().setDamperEngagement(static_cast<int>(k), a, settled);
}

void PianoEngine::applyDamper(std::size_t k, double engagement, bool settled) noexcept {
  dampers.place(k, engagement, settled);
  applyEngagement(k, engagement, settled);
}

void PianoEngine::updateDampers() noexcept {
  for (std::size_t k = 0; k < kKeys; ++k)
    applyDamper(k, dampers.target(k));
}

bool PianoEngine::controlsBusy() const noexcept {
  for (std::size_t k = 0; k < kKeys; ++k)
    if (dampers.busy(k) || (damperReference[k] > 0.0f && keys[k].isSounding()) ||
        keys[k].isGliding())
      return true;
  return false;
}

void PianoEngine::moveDampers(std::size_t count) noexcept {
  const double delta = static_cast<double>(count) * sampleTime;
  for (std::size_t k = 0; k < kKeys; ++k) {
    PianoKey& key = keys[k];
    // As a damped string dies away its damper grips less: down to 0.8 of full in the bass
    // and 0.15 from note 60 up.
    if (damperReference[k] > 0.0f && key.isSounding()) {
      const double ratio = key.energy() / damperReference[k];
      const double o = (static_cast<double>(noteOfKey(k)) - 28.0) / 32.0;
      const double floor = o < 0.0 ? 0.8 : o > 1.0 ? 0.15 : 0.8 - 0.65 * o;
      const double u = std::max(std::pow(std::min(ratio, 1.0), 0.35), floor);
      if (std::abs(u - damperSoftness[k]) > 0.04 * damperSoftness[k]) {
        damperSoftness[k] = static_cast<float>(u);
        key.setDamperEngagement(u * dampers.engagement(k));
      }
    }
    if (const std::optional<double> mean = dampers.travel(k, delta)) {
      applyEngagement(k, *mean, false);
    } else if (dampers.settling(k)) {
      // Whatever the section length, the travel ends exactly at the target.
      applyDamper(k, dampers.target(k), true);
    }
  }
}

void PianoEngine::setSustainPedal(float value) noexcept {
  const float old = dampers.setSustain(value);
  const float sustain = dampers.sustain();
  if (!prepared)
    return;
  if (noises.pedalMoved(old, sustain, board()))
    extendTail(kTailSeconds);
  dampers.followPedal(old);
}

void PianoEngine::setSostenutoPedal(bool on) noexcept {
  if (dampers.setSostenuto(on))
    updateDampers();
}

void PianoEngine::allNotesOff() noexcept {
  dampers.releaseAll();
  for (std::size_t k = 0; k < kKeys; ++k)
    activity->storeFloat(EngineActivity::kVelocity + k, 0.0f);
  updateDampers();
}

PianoEngine::Section PianoEngine::renderSection(std::size_t count) noexcept {
  if (tuningWaits)
    setTuning(waitingTuning);
  const std::size_t n = std::min(count, kMaxSection);
  const auto span = [n](SectionBlock& block) { return std::span<float>(block.data(), n); };
  const Section section{
      span(buses.soundboardLeft),
      span(buses.soundboardRight),
      {span(buses.zones[0]), span(buses.zones[1]), span(buses.zones[2]), span(buses.zones[3])},
      span(buses.directLeft),
      span(buses.directRight)};
  if (!prepared || n == 0) {
    for (const std::span<float>& signal :
         {section.soundboardLeft, section.soundboardRight, section.zones[0], section.zones[1],
          section.zones[2], section.zones[3], section.directLeft, section.directRight})
      std::fill(signal.begin(), signal.end(), 0.0f);
    return section;
  }
  advanceSection(n);

  // The sounding keys into the ports, the zones and the direct pair.
  if (keys.render(n, buses, board()))
    tailSamples = static_cast<int>(std::floor(kTailSeconds / sampleTime));
  for (const std::size_t k : keys.fellSilent())
    sympathetic.strings().setStruck(static_cast<int>(k), false);

  // Knock pulses, the action's noise and the impact noise.
  const NoiseStage::Rendered noise = noises.render(n, buses);
  if (noise.pulses || noise.action)
    extendTail(kTailSeconds);

  std::fill_n(buses.soundboardLeft.data(), n, 0.0f);
  std::fill_n(buses.soundboardRight.data(), n, 0.0f);
  if (tailSamples >= 1) {
    // The board's string bank, driven by the port forces below the crossover and the knocks.
    const std::span<const float> boardInput = sympathetic.lowPass(buses.ports, n);
    const auto& listening = sympathetic.strings().listeningPorts();
    soundboard.process(Soundboard::Bank::strings, boardInput, n, span(buses.soundboardLeft),
                       span(buses.soundboardRight), sympathetic.portMotion(), listening,
                       noise.knocks() ? std::span<const float>(rowsOf(buses.knocks))
                                      : std::span<const float>());

    // The sympathetic strings, excited by the port forces above the crossover and the pedal's
    // noise, ring with the board's motion and through its second bank.
    noises.addPedalNoise(sympathetic.excite(buses.ports, soundboard, n), n);
    if (sympathetic.ring(n, soundboard, listening, buses))
      tailSamples = std::max(tailSamples, static_cast<int>(n) + 1);

    // The frame, driven by the port forces and its knocks, finishes the soundboard pair.
    frame.render(n, buses, noise.pulses, inverseOutputLevel,
                 kSectionGain * outputGain * outputLevel);
    tailSamples -= static_cast<int>(n);
  }

  for (std::size_t z = 0; z < kZones; ++z) {
    const float gain = outputGain * kSectionGain * outputLevel * zoneGain[z];
    for (std::size_t i = 0; i < n; ++i)
      buses.zones[z][i] *= gain;
  }

  keys.finishDirect(n, buses, outputGain);

  finishSection(n);
  return section;
}

std::size_t PianoEngine::samplesToNextChange() const noexcept {
  std::int64_t next = kMaxSection;
  if (controlsBusy())
    next = controlledUntil > clock ? controlledUntil - clock : kControlTick;
  return static_cast<std::size_t>(dampers.nextRelease(next));
}

bool PianoEngine::isQuiet() const noexcept {
  if (!prepared || tailSamples >= 1 || !noises.isQuiet())
    return false;
  if (!keys.directAtRest())
    return false;
  for (std::size_t k = 0; k < kKeys; ++k)
    if (keys[k].isSounding() || dampers.releasing(k))
      return false;
  return true;
}

void PianoEngine::passQuiet(std::size_t count) noexcept {
  if (tuningWaits)
    setTuning(waitingTuning);
  const std::size_t n = std::min(count, kMaxSection);
  advanceSection(n);
  finishSection(n);
}

void PianoEngine::advanceSection(std::size_t n) noexcept {
  // Keys that read an older set of modes in place are given back a few a block, so that the
  // first stroke after the worker's newer set need not copy all the sounding keys' modes.
  if (modeLibrary.waitsForLentKeys())
    returnLentModes(kLentKeysPerBlock);
  dampers.advanceTimers(n, [this](std::size_t k, float velocity) { finishRelease(k, velocity); });
  // The dampers and the strings' pitch glides move on a fixed grid of ticks counted from
  // prepare, each move covering the time since the last one up to the next tick (or to the
  // end of a longer section), so that they do not depend on where sections are cut.
  if (clock >= controlledUntil) {
    const std::int64_t tick = kControlTick;
    const std::int64_t end = std::max(
        (clock / tick + 1) * tick, (clock + static_cast<std::int64_t>(n) + tick - 1) / tick * tick);
    const auto span = static_cast<std::size_t>(end - controlledUntil);
    moveDampers(span);
    keys.followGlides(span);
    controlledUntil = end;
  }
  // The knocks of the last 20 ms add in energy.
  noises.startSection(n);
}

void PianoEngine::finishSection(std::size_t n) noexcept {
  clock += static_cast<std::int64_t>(n);
  // Dampers and glides at rest have nothing to catch up: their next move starts from now.
  if (controlledUntil < clock && !controlsBusy())
    controlledUntil = clock;
  noises.finishSection(n);
  publishCountdown -= static_cast<int>(n);
  if (publishCountdown < 1)
    publishActivity();
}

void PianoEngine::publishActivity() noexcept {
  publishCountdown = static_cast<int>(std::floor(0.02 / sampleTime));
  for (std::size_t k = 0; k < kKeys; ++k) {
    activity->storeFloat(EngineActivity::kKeyPeak + k, keys.takePeak(k));
    activity->storeFloat(EngineActivity::kSympathetic + k,
                         sympathetic.strings().energyOf(static_cast<int>(k)));
    activity->storeFloat(EngineActivity::kDamperLift + k,
                         static_cast<float>(1.0 - dampers.engagement(k)));
  }
  const std::size_t modes = std::min(soundboard.modeCount(), EngineActivity::kModeWords);
  for (std::size_t j = 0; j < modes; ++j)
    activity->storeFloat(EngineActivity::kModeLevels + j,
                         tailSamples > 0 ? soundboard.modeLevel(j) : 0.0f);
  activity->storeFloat(EngineActivity::kFramePeak, frame.takePeak());
  activity->storeFloat(EngineActivity::kSustain, dampers.sustain());
  activity->storePedals(unaCorda, dampers.sostenuto());
}

void PianoEngine::render(std::span<float> left, std::span<float> right) noexcept {
  const std::size_t total = std::min(left.size(), right.size());
  const float g = zoneDirectGain();
  for (std::size_t start = 0; start < total; start += kMaxSection) {
    const std::size_t n = std::min(kMaxSection, total - start);
    const Section s = renderSection(n);
    for (std::size_t i = 0; i < n; ++i) {
      const float zoneSum = s.zones[0][i] + s.zones[1][i] + s.zones[2][i] + s.zones[3][i];
      left[start + i] = s.soundboardLeft[i] + g * zoneSum;
      right[start + i] = s.soundboardRight[i] + g * zoneSum;
    }
  }
}

const PianoKey& PianoEngine::getKey(int note) const noexcept {
  return keys[keyIndexOf(note)];
}

int PianoEngine::countSoundingKeys() const noexcept {
  return keys.countSounding();
}

float PianoEngine::zoneDirectGain() const noexcept {
  return prepared ? static_cast<float>(1.2 / (pi * board().surfaceMass)) : 0.0f;
}

} // namespace norva::piano
