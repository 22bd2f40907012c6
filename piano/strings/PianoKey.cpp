#include "piano/strings/PianoKey.h"

#include "dsp/MathConstants.h"
#include "dsp/Simd.h"
#include "piano/strings/NoteHash.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace norva::piano {

using dsp::Float4;

namespace {

using dsp::pi;
// While the hammer touches the strings, a step must resolve both the felt's bounce and the
// string's answer at the strike point, whose first reflection comes back from the near end
// after strikePosition / frequency seconds. Bass and middle keys resolve both with one step a
// sample; in the treble the contact lasts a few samples and the reflection returns within one,
// so the force chattered from sample to sample and the top keys came out brighter and louder at
// 44.1 and 48 kHz than at 192 kHz. There the sample is split into sub-steps. The force of a
// step enters the strings with the next one, an error that grows with the step: at 32 steps
// a contact the middle keys' partials above 2 kHz still came out up to 1.5 dB stronger at
// 48 kHz than at 192 kHz; at 64 they agree within half a decibel (128 gains little more and
// costs the first block of a chord twice as much again).
constexpr double kStepsPerContact = 64.0;    // steps over the shortest possible contact
constexpr double kStepsPerReflection = 12.0; // steps over the near reflection's round trip

// The detuning in cents of each unison string: spread by `unison` around the pitch, with a
// little per-key variation.
std::array<double, 3> unisonDetune(const NoteParameters& note, double unison) noexcept {
  const double U = unison;
  std::array<double, 3> h{};
  for (int k = 0; k < 3; ++k)
    h[static_cast<std::size_t>(k)] = noteHash(note.note, k * 78.233);
  switch (std::clamp(note.stringCount, 1, 3)) {
  case 3:
    return {(-1.0 + 0.6 * (h[0] - 0.5)) * U, 0.6 * (h[1] - 0.5) * U,
            (1.0 + 0.6 * (h[2] - 0.5)) * U};
  case 2:
    return {(-0.5 + 0.6 * (h[0] - 0.5)) * U, (0.5 + 0.6 * (h[1] - 0.5)) * U, 0.0};
  default:
    return {0.6 * (h[0] - 0.5) * U, 0.0, 0.0};
  }
}

} // namespace

void PianoKey::prepare(double sampleRate) {
  sampleTime = 1.0 / sampleRate;
  chorus.prepare(sampleRate);
  chorus.reset();
  hammer.stop();
  sounding = false;
  configured = false;
  updateLongitudinal();
  clearLongitudinal();
}

void PianoKey::reset() noexcept {
  chorus.reset();
  hammer.stop();
  sounding = false;
  clearLongitudinal();
}

void PianoKey::setNote(const NoteParameters& newNote) noexcept {
  note = newNote;
  configured = false;
  updateLongitudinal();
  chorus.reset();
  hammer.stop();
  sounding = false;
  clearLongitudinal();
}

void PianoKey::retune(const NoteParameters& newNote) noexcept {
  note = newNote;
  configured = false;
  updateLongitudinal();
}

void PianoKey::setBridgeCoupling(std::span<const std::complex<float>> coupling) noexcept {
  bridgeCoupling = coupling;
  configured = false;
}

void PianoKey::setPartialLevels(std::span<const float> levels) noexcept {
  partialLevels = levels;
  configured = false;
}

void PianoKey::setLongitudinalCoupling(double coupling) noexcept {
  longitudinalCoupling = coupling;
  updateLongitudinal();
}

void PianoKey::designModes(KeyModes& modes, double sampleRate, const NoteParameters& note,
                           const Voicing& voicing, std::span<const std::complex<float>> coupling,
                           std::span<const float> levels) noexcept {
  designKeyModes(modes, 1.0 / sampleRate, note, voicing, unisonDetune(note, voicing.unison),
                 coupling, levels);
}

bool PianoKey::strike(const Strike& stroke, const KeyModes* designed, bool inPlace) noexcept {
  bool readsDesign = false;
  if (!sounding || !configured) {
    if (designed != nullptr && inPlace) {
      chorus.readInPlace(*designed);
      readsDesign = true;
    } else if (designed != nullptr) {
      chorus.install(*designed);
    } else {
      chorus.configure(note, stroke.voicing, unisonDetune(note, stroke.voicing.unison),
                       bridgeCoupling, partialLevels);
    }
    configured = true;
  }

  HammerParameters parameters = note.hammer;
  parameters.stiffness *= stroke.voicing.hardness;
  double speed = stroke.hammerSpeed;
  int struck = note.stringCount;
  if (stroke.unaCorda) {
    if (stroke.upright) {
      speed *= 0.7; // the upright's soft pedal moves the hammers closer to the strings
    } else {
      parameters.stiffness *= 0.6; // the shifted action meets softer, unworn felt
      struck = std::max(struck - 1, 1);
    }
  }
  chorus.setStruckStrings(struck);
  chorus.beginStrike();
  hammer.strike(parameters, speed, 0.0);
  const double contactSamples = Hammer::shortestContactSeconds(parameters, speed) / sampleTime;
  const double reflectionSamples = note.strikePosition / note.frequency / sampleTime;
  const double steps = std::max(contactSamples > 0.0 ? kStepsPerContact / contactSamples : 1.0,
                                kStepsPerReflection / reflectionSamples);
  contactSubsteps = static_cast<int>(
      std::clamp(std::ceil(steps), 1.0, static_cast<double>(PianoChorus::kMaxSubsteps)));
  strikeScale = static_cast<float>(std::clamp(stroke.excitationScale, 0.05, 4.0));
  sounding = true;
  return readsDesign;
}

void PianoKey::keepModes() noexcept {
  if (!chorus.readsInPlace())
    return;
  chorus.keepModes(sounding);
  if (!sounding)
    configured = false;
}

void PianoKey::setDamperEngagement(double engagement, bool settled) noexcept {
  if (sounding)
    chorus.setDamperEngagement(engagement, settled);
}

void PianoKey::followGlide(std::size_t samples) noexcept {
  if (sounding)
    chorus.updateGlide(samples);
}

void PianoKey::render(std::span<float> output, bool followGlide) noexcept {
  if (!sounding)
    return;
  if (followGlide)
    chorus.updateGlide(output.size());
  renderStrings(output);
  PianoKey* const self = this;
  addLongitudinal({&self, 1}, {&output, 1});
}

void PianoKey::renderStrings(std::span<float> output) noexcept {
  if (!sounding)
    return;
  std::size_t i = 0;
  // Each step's force enters the strings with the next step (exciteAndAdvance); the force of
  // the last step before the hammer leaves or the block ends enters on its own (the end of the
  // stroke changes only how the tap is read, not the force).
  bool pending = false;
  float push = 0.0f;
  if (contactSubsteps == 1) {
    for (; i < output.size() && hammer.isActive(); ++i) {
      const float out = pending ? chorus.exciteAndAdvance(push, false) : chorus.advance();
      const double force = hammer.step(chorus.tap() / strikeScale, sampleTime);
      push = static_cast<float>(force) * strikeScale;
      pending = true;
      if (!hammer.isActive())
        chorus.endStrike();
      output[i] += out;
    }
  } else if (hammer.isActive()) {
    chorus.setSubsteps(contactSubsteps);
    const double dt = sampleTime / contactSubsteps;
    const float share = strikeScale / static_cast<float>(contactSubsteps);
    for (; i < output.size() && hammer.isActive(); ++i) {
      float out = 0.0f;
      for (int s = 0; s < contactSubsteps; ++s) {
        // The sample's bridge force is read where the sample falls, after its last step.
        const bool last = s + 1 == contactSubsteps;
        out = pending ? chorus.exciteAndAdvance(push, true, last) : chorus.advanceSubstep(last);
        const double force = hammer.step(chorus.tap() / strikeScale, dt);
        push = static_cast<float>(force) * share;
        pending = true;
      }
      if (!hammer.isActive())
        chorus.endStrike();
      output[i] += out;
    }
  }
  if (pending)
    chorus.excite(push);
  if (i < output.size())
    chorus.renderBlock(output.subspan(i));
}

float PianoKey::render() noexcept {
  float sample = 0.0f;
  render(std::span<float>(&sample, 1));
  return sample;
}

void PianoKey::releaseIfSilent() noexcept {
  if (sounding && !hammer.isActive() && chorus.quieterThan(1e-9f)) {
    chorus.reset();
    hammer.stop();
    sounding = false;
    clearLongitudinal();
  }
}

void PianoKey::updateLongitudinal() noexcept {
  nonlinearGain =
      static_cast<float>(longitudinalCoupling * note.axialStiffness /
                         (2.0 * std::max(note.stringCount, 1) * note.tension * note.tension));
  // One-pole smoother at 7 kHz on the input, and a mean tracker at 4 times the fundamental
  // (at least 150 Hz) that removes the slowly varying part of the squared motion.
  inputSmoothing = dsp::filters::smoothingForCutoff(7000.0, sampleTime);
  meanSmoothing =
      dsp::filters::smoothingForCutoff(std::max(4.0 * note.frequency, 150.0), sampleTime);
  const double sampleRate = 1.0 / sampleTime;
  const auto tune = [&](Resonator& r, double frequency) {
    if (frequency <= 0.4 * sampleRate) {
      // Q of about 40: the decay rate is pi * f / 40.
      const double radius = std::exp(-(pi * frequency / 40.0) * sampleTime);
      r.poleRe = static_cast<float>(radius * std::cos(2.0 * pi * frequency * sampleTime));
      r.poleIm = static_cast<float>(radius * std::sin(2.0 * pi * frequency * sampleTime));
      r.gain = static_cast<float>(8.0 * (1.0 - radius));
    } else {
      r = Resonator{};
    }
  };
  tune(longitudinal1, note.longitudinalFrequency);
  tune(longitudinal2, 2.0 * note.longitudinalFrequency);
}

void PianoKey::clearLongitudinal() noexcept {
  inputState.clear();
  meanState.clear();
  longitudinal1.stateRe = longitudinal1.stateIm = 0.0f;
  longitudinal2.stateRe = longitudinal2.stateIm = 0.0f;
}

bool PianoKey::longitudinalDue(std::span<const float> block) noexcept {
  if (nonlinearGain <= 0.0f || block.empty())
    return false;
  // Quiet strings with a still resonance add nothing audible: the smoother just takes the
  // block's last sample.
  if (nonlinearGain * dsp::peakOf(block.data(), block.size()) < 0.001f &&
      std::abs(longitudinal1.stateRe) + std::abs(longitudinal2.stateRe) <= 1e-7f) {
    inputState.s = block.back();
    return false;
  }
  return true;
}

void PianoKey::addLongitudinal(std::span<PianoKey* const> keys,
                               std::span<const std::span<float>> blocks) noexcept {
  std::array<PianoKey*, 4> due{};
  std::array<float*, 4> rows{};
  std::size_t lanes = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i]->sounding || !keys[i]->longitudinalDue(blocks[i]))
      continue;
    due[lanes] = keys[i];
    rows[lanes++] = blocks[i].data();
    if (lanes == due.size()) {
      addLongitudinalLanes(due, rows, lanes, blocks[i].size());
      lanes = 0;
    }
  }
  if (lanes > 0)
    addLongitudinalLanes(due, rows, lanes, blocks[0].size());
}

void PianoKey::addLongitudinalLanes(const std::array<PianoKey*, 4>& keys,
                                    const std::array<float*, 4>& blocks, std::size_t lanes,
                                    std::size_t count) noexcept {
  // Every lane runs one key's recursions with exactly its own operations (unfused); lanes
  // without a key run on zeros from rest and are written nowhere.
  Float4 inSmooth{}, gain{}, meanSmooth{}, re1{}, im1{}, in1{}, re2{}, im2{}, in2{};
  Float4 input{}, mean{}, stateRe1{}, stateIm1{}, stateRe2{}, stateIm2{};
  for (std::size_t l = 0; l < lanes; ++l) {
    const PianoKey& key = *keys[l];
    inSmooth[l] = key.inputSmoothing;
    gain[l] = key.nonlinearGain;
    meanSmooth[l] = key.meanSmoothing;
    re1[l] = key.longitudinal1.poleRe;
    im1[l] = key.longitudinal1.poleIm;
    in1[l] = key.longitudinal1.gain;
    re2[l] = key.longitudinal2.poleRe;
    im2[l] = key.longitudinal2.poleIm;
    in2[l] = key.longitudinal2.gain;
    input[l] = key.inputState.s;
    mean[l] = key.meanState.s;
    stateRe1[l] = key.longitudinal1.stateRe;
    stateIm1[l] = key.longitudinal1.stateIm;
    stateRe2[l] = key.longitudinal2.stateRe;
    stateIm2[l] = key.longitudinal2.stateIm;
  }
  constexpr std::size_t kChunk = 256;
  alignas(16) std::array<float, 4 * kChunk> x;          // sample-major: 4 lanes per sample
  static constexpr std::array<float, kChunk> silence{}; // read by the lanes without a key
  alignas(16) std::array<float, kChunk> unused;         // written by them
  for (std::size_t start = 0; start < count; start += kChunk) {
    const std::size_t n = std::min(kChunk, count - start);
    std::array<float*, 4> row{};
    for (std::size_t l = 0; l < 4; ++l)
      row[l] = l < lanes ? blocks[l] + start : nullptr;
    const auto source = [&](std::size_t l) -> const float* {
      return l < lanes ? row[l] : silence.data();
    };
    const auto target = [&](std::size_t l) { return l < lanes ? row[l] : unused.data(); };
    const std::size_t whole = n / 4 * 4;
    for (std::size_t i = 0; i < whole; i += 4)
      dsp::transpose4x4({source(0) + i, source(1) + i, source(2) + i, source(3) + i},
                        {&x[4 * i], &x[4 * i + 4], &x[4 * i + 8], &x[4 * i + 12]});
    for (std::size_t i = whole; i < n; ++i)
      for (std::size_t l = 0; l < 4; ++l)
        x[4 * i + l] = source(l)[i];

    for (std::size_t i = 0; i < n; ++i) {
      const Float4 sample = dsp::load4(&x[4 * i]);
      input = input + inSmooth * (sample - input);
      const Float4 squared = gain * input * input;
      mean = mean + meanSmooth * (squared - mean);
      const Float4 d = squared - mean;
      const Float4 nextRe1 = re1 * stateRe1 - im1 * stateIm1 + in1 * d;
      const Float4 nextIm1 = im1 * stateRe1 + re1 * stateIm1;
      const Float4 nextRe2 = re2 * stateRe2 - im2 * stateIm2 + in2 * d;
      const Float4 nextIm2 = im2 * stateRe2 + re2 * stateIm2;
      stateRe1 = nextRe1;
      stateIm1 = nextIm1;
      stateRe2 = nextRe2;
      stateIm2 = nextIm2;
      dsp::store4(&x[4 * i], sample + (d + nextIm1 + nextIm2));
    }

    for (std::size_t i = 0; i < whole; i += 4)
      dsp::transpose4x4({&x[4 * i], &x[4 * i + 4], &x[4 * i + 8], &x[4 * i + 12]},
                        {target(0) + i, target(1) + i, target(2) + i, target(3) + i});
    for (std::size_t i = whole; i < n; ++i)
      for (std::size_t l = 0; l < lanes; ++l)
        row[l][i] = x[4 * i + l];
  }
  for (std::size_t l = 0; l < lanes; ++l) {
    PianoKey& key = *keys[l];
    key.inputState.s = input[l];
    key.meanState.s = mean[l];
    key.longitudinal1.stateRe = stateRe1[l];
    key.longitudinal1.stateIm = stateIm1[l];
    key.longitudinal2.stateRe = stateRe2[l];
    key.longitudinal2.stateIm = stateIm2[l];
  }
}

} // namespace norva::piano
