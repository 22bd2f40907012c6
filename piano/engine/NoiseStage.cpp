#include "piano/engine/NoiseStage.h"

#include "dsp/Random.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace norva::piano {

namespace {

// The action's two noise channels reach the soundboard's knock input at this level, through
// the zones: the left channel (bass end) and the right (treble end) each feed the outer zone
// of their side, the inner zone of their side and, a little, the inner zone of the other.
constexpr float kActionKnockLevel = 0.0025f;
constexpr float kActionOuterZone = 0.6f;
constexpr float kActionInnerZone = 0.4f;
constexpr float kActionCrossZone = 0.1f;
// Share of both action channels that every zone radiates directly.
constexpr float kActionZoneNoise = 0.25f * 0.025f;
// Impact noise and the pedal's noise below this amplitude are no longer rendered.
constexpr float kNoiseFloor = 1e-6f;
// The knock grows with the hammer speed to this power.
constexpr double kKnockSpeedPower = 1.1;
// Size of a hammer's knock on the soundboard per unit of (hammer speed^1.1 x knock share).
constexpr double kKnockLevel = 0.0013;
// Share of a knock or damper thump in the zone of its key, and in each other zone.
constexpr double kOwnZoneShare = 0.4;
constexpr double kOtherZoneShare = 0.2;
// Knock pulse: its length and how long after the stroke it lands, seconds.
constexpr double kKnockPulse = 0.005;
constexpr double kKnockDelay = 0.004;
// Length of the frame's knock pulse, seconds.
constexpr double kFramePulse = 0.0012;
// Hammer impact noise per unit of hammer speed.
constexpr double kImpactNoiseLevel = 0.006;
// Decay time constants of the impact noise and of the pedal's noise on the strings, seconds.
constexpr double kImpactNoiseTime = 0.004;
constexpr double kStringNoiseTime = 0.08;
// A damper's thump on the board: its level per unit of damper noise, and how it grows with
// the release velocity r (kThumpBase + kThumpSlope r).
constexpr double kThumpLevel = 8e-5;
constexpr double kThumpBase = 0.4;
constexpr double kThumpSlope = 1.2;
// Damper thump and pedal knock pulses: length, and the thump's delay after the release, s.
constexpr double kThumpPulse = 0.008;
constexpr double kThumpDelay = 0.006;
// A damper landing on sounding strings pushes the bridge: a pulse of this length (s), at this
// level per unit of damper noise, growing with the release velocity r as (r + kLandingBase).
constexpr double kLandingPulse = 0.006;
constexpr double kLandingLevel = 0.0015;
constexpr double kLandingBase = 0.3;
// The sustain pedal counts as pressed from this position up, as let go below kPedalUp.
constexpr float kPedalDown = 0.5f;
constexpr float kPedalUp = 0.3f;
// Pedal noise on the sympathetic strings when the pedal goes down.
constexpr double kPedalStringNoise = 3.6;
// Knock of the pedal mechanism on the inner zones (1 and 2): the base level, and its factors
// going down and coming up per zone.
constexpr double kPedalKnock = 0.004;
constexpr double kPedalDownKnock1 = 2.8;
constexpr double kPedalDownKnock2 = 1.7;
constexpr double kPedalUpKnock2 = 0.6;
// The knocks of the last this many seconds add in energy.
constexpr double kKnockMemory = 0.02;

std::size_t zoneOfKey(std::size_t k) {
  return kZones * k / kKeys;
}

// How many of the next `limit` samples a decaying amplitude still sounds: it is multiplied
// by `decay` after every sample and sounds while `sounds(amplitude)` holds.
template <typename Sounds>
std::size_t samplesWhile(float amplitude, float decay, std::size_t limit, Sounds sounds) {
  std::size_t count = 0;
  for (; count < limit && sounds(amplitude); ++count)
    amplitude *= decay;
  return count;
}

} // namespace

void NoiseStage::prepare(double sampleRate) {
  sampleTime = 1.0 / sampleRate;
  action.prepare(sampleRate);
  pulses.prepare(sampleRate);
  // The lengths of the knock, frame, release and pedal pulses, seconds (see their callers).
  pulses.prepareShapes({kKnockPulse, kFramePulse, kThumpPulse, kLandingPulse});
  impactNoiseDecay = static_cast<float>(std::exp(-sampleTime / kImpactNoiseTime));
  noiseScale = std::sqrt(sampleRate / kReferenceRate);
  actionKnockLevel = kActionKnockLevel * static_cast<float>(kReferenceRate / sampleRate);
  stringNoiseDecay = static_cast<float>(std::exp(-sampleTime / kStringNoiseTime));
}

void NoiseStage::reset() noexcept {
  action.reset();
  pulses.reset();
  knockEnergy = 0.0f;
  impactNoise.fill(0.0f);
  stringNoise = 0.0f;
}

void NoiseStage::setActionNoise(float value) noexcept {
  actionNoise = std::clamp(value, 0.0f, 4.0f);
}

float NoiseStage::random() noexcept {
  return dsp::nextUniform(randomState);
}

void NoiseStage::keyDown(std::size_t k, int note, double speed, double scale,
                         const BoardData& data) noexcept {
  const double v = speed;
  const double s = scale;
  const auto [share, frameShare] = data.knockShares(note);
  const double x =
      std::pow(v, kKnockSpeedPower) * share * data.knock * s * actionNoise * kKnockLevel;
  // Knocks close together add in energy, not in amplitude.
  const double A = std::sqrt(static_cast<double>(knockEnergy) * knockEnergy + x * x) - knockEnergy;
  knockEnergy += static_cast<float>(A);
  for (std::size_t z = 0; z < kZones; ++z)
    pulses.knock(z, kKnockPulse, A * (z == zoneOfKey(k) ? kOwnZoneShare : kOtherZoneShare),
                 kKnockDelay);
  pulses.frame(kFramePulse, frameShare * A, kKnockDelay);

  action.keyDown(k, static_cast<float>(v),
                 static_cast<float>(s * actionNoise * inverseOutputLevel * data.knock *
                                    (x > 0.0 ? A / x : 0.0)));
  const auto w = data.zoneWeights(static_cast<int>(k));
  for (std::size_t z = 0; z < kZones; ++z)
    impactNoise[z] += static_cast<float>(actionNoise * inverseOutputLevel * data.hammerNoise *
                                         w[z] * kImpactNoiseLevel * v * noiseScale);
}

bool NoiseStage::keyUp(std::size_t k, float velocity, bool willDamp, bool landing,
                       const BoardData& data) noexcept {
  const float r = velocity;
  bool scheduled = false;
  if (actionNoise > 0.0f) {
    action.keyUp(k, r, static_cast<float>(actionNoise * inverseOutputLevel * data.damperNoise),
                 willDamp);
    const double h = data.damperNoise * actionNoise * kThumpLevel * (kThumpBase + kThumpSlope * r);
    for (std::size_t z = 0; z < kZones; ++z)
      pulses.knock(z, kThumpPulse, h * (z == zoneOfKey(k) ? kOwnZoneShare : kOtherZoneShare),
                   kThumpDelay);
    scheduled = true;
  }
  if (landing) {
    const auto port = static_cast<std::size_t>(data.keyPorts[k].lower);
    pulses.port(port, kLandingPulse,
                actionNoise * inverseOutputLevel * data.damperNoise * kLandingLevel *
                    (r + kLandingBase),
                0.0);
    scheduled = true;
  }
  return scheduled;
}

bool NoiseStage::pedalMoved(float from, float to, const BoardData& data) noexcept {
  const double n = actionNoise * inverseOutputLevel * data.pedalNoise;
  if (from < kPedalDown && to >= kPedalDown) {
    stringNoise += static_cast<float>(kPedalStringNoise * n * noiseScale);
    action.pedalDown(static_cast<float>(n), to);
    pulses.knock(1, kThumpPulse, kPedalDownKnock1 * kPedalKnock * n, 0.0);
    pulses.knock(2, kThumpPulse, kPedalDownKnock2 * kPedalKnock * n, 0.0);
    return true;
  }
  if (from >= kPedalUp && to < kPedalUp) {
    pulses.knock(1, kThumpPulse, kPedalKnock * n, 0.0);
    pulses.knock(2, kThumpPulse, kPedalUpKnock2 * kPedalKnock * n, 0.0);
    action.pedalUp(static_cast<float>(n));
    return true;
  }
  return false;
}

void NoiseStage::startSection(std::size_t count) noexcept {
  // The memory fades with time, not per section.
  knockEnergy *=
      static_cast<float>(std::exp(-static_cast<double>(count) * sampleTime / kKnockMemory));
}

NoiseStage::Rendered NoiseStage::render(std::size_t count, SectionBuses& buses) noexcept {
  const std::size_t n = count;
  auto& knockInput = buses.knocks;
  auto& zones = buses.zones;
  SectionBlock& actionLeft = buses.actionLeft;
  SectionBlock& actionRight = buses.actionRight;
  Rendered rendered;

  rendered.pulses = pulses.pending();
  if (rendered.pulses)
    pulses.render(n, knockInput, buses.ports, buses.frameKnock);

  std::fill_n(actionLeft.data(), n, 0.0f);
  std::fill_n(actionRight.data(), n, 0.0f);
  rendered.action = action.isActive();
  if (rendered.action) {
    action.process(std::span<float>(actionLeft.data(), n), std::span<float>(actionRight.data(), n));
    if (!rendered.pulses)
      for (SectionBlock& block : knockInput)
        std::fill_n(block.data(), n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
      const float L = actionKnockLevel * actionLeft[i], R = actionKnockLevel * actionRight[i];
      knockInput[0][i] += kActionOuterZone * L;
      knockInput[1][i] += kActionInnerZone * L + kActionCrossZone * R;
      knockInput[2][i] += kActionCrossZone * L + kActionInnerZone * R;
      knockInput[3][i] += kActionOuterZone * R;
      const float noise = kActionZoneNoise * (actionLeft[i] + actionRight[i]);
      for (SectionBlock& zone : zones)
        zone[i] += noise;
    }
  }

  // Impact noise: each zone sounds sample by sample until its amplitude falls below the
  // floor, and the draws go in sample order, so that the noise (and every later draw of the
  // noises' stream) does not depend on where the sections are cut.
  std::array<std::size_t, kZones> impactLength{};
  std::size_t impactLongest = 0;
  for (std::size_t z = 0; z < kZones; ++z) {
    impactLength[z] = samplesWhile(impactNoise[z], impactNoiseDecay, n,
                                   [](float amplitude) { return amplitude >= kNoiseFloor; });
    impactLongest = std::max(impactLongest, impactLength[z]);
  }
  for (std::size_t i = 0; i < impactLongest; ++i)
    for (std::size_t z = 0; z < kZones; ++z)
      if (i < impactLength[z]) {
        zones[z][i] += impactNoise[z] * random();
        impactNoise[z] *= impactNoiseDecay;
      }
  return rendered;
}

void NoiseStage::addPedalNoise(std::array<SectionBlock, kPorts>& strings,
                               std::size_t count) noexcept {
  // Sample by sample while it lasts, as the impact noise.
  const std::size_t length = samplesWhile(stringNoise, stringNoiseDecay, count,
                                          [](float amplitude) { return amplitude > kNoiseFloor; });
  for (std::size_t i = 0; i < length; ++i) {
    for (std::size_t p = 0; p < kPorts; ++p)
      strings[p][i] += stringNoise * random();
    stringNoise *= stringNoiseDecay;
  }
}

bool NoiseStage::isQuiet() const noexcept {
  if (pulses.pending() || action.isActive())
    return false;
  for (const float amplitude : impactNoise)
    if (amplitude >= kNoiseFloor)
      return false;
  return true;
}

} // namespace norva::piano
