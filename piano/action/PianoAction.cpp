#include "piano/action/PianoAction.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

namespace {

constexpr std::array<float, 3> none{};

// A level that can make a sound: positive and finite.
bool audible(float level) noexcept {
  return level > 0.0f && std::isfinite(level);
}

} // namespace

void PianoAction::prepare(double sampleRate) {
  keybedBank.prepare(sampleRate, action::keybedDesign);
  leverBank.prepare(sampleRate, action::leverDesign);
  frameBank.prepare(sampleRate, action::frameDesign);
  hammerBank.prepare(sampleRate, action::hammerDesign);

  for (std::size_t k = 0; k < kKeys; ++k) {
    const double x = static_cast<double>(k) / 87.0;
    double s[10] = {};
    for (std::uint32_t p = 1; p <= 9; ++p)
      s[p] = 2.0 * action::hashUnit(101u * static_cast<std::uint32_t>(k) + p) - 1.0;
    KeyRecord& r = keys[k];
    r.position = static_cast<float>(x);
    // Lighter contacts and faster keys towards the treble (smaller hammers, shorter keys).
    r.contactLevel = (0.0115 - 0.0065 * x) * (1.0 + 0.06 * s[1]);
    r.speedRatio = (0.42 + 0.2 * x) * (1.0 + 0.08 * s[2]);
    // Travel distances of a grand action, metres.
    r.earlyDistance = 0.002 * (1.0 + 0.25 * s[3]);
    r.lateDistance = 0.0012 * (1.0 + 0.25 * s[4]);
    r.dipDistance = 0.014 * (1.0 + 0.2 * s[5]);
    r.durationScale = 1.0 + 0.2 * s[6];
    r.knockScale = 1.0 + 0.45 * s[7];
    // Lever and hammer resonances with their first two overtones.
    const double q = (330.0 + 90.0 * x) * (1.0 + 0.12 * s[8]);
    r.leverResonances = {static_cast<float>(q), static_cast<float>(2.8 * q),
                         static_cast<float>(5.4 * q)};
    const double h = (290.0 + 300.0 * x) * (1.0 + 0.1 * s[9]);
    r.hammerResonances = {static_cast<float>(h), static_cast<float>(3.2 * h),
                          static_cast<float>(6.3 * h)};
  }
  // A key's contacts strike where the key is, the lever and the hammer with the key's
  // resonances, the keybed and the frame without.
  keyImprints.resize(kKeys);
  for (std::size_t k = 0; k < kKeys; ++k) {
    const KeyRecord& r = keys[k];
    KeyImprints& m = keyImprints[k];
    keybedBank.makeImprint(m.keybed, r.position, none);
    leverBank.makeImprint(m.lever, r.position, r.leverResonances);
    frameBank.makeImprint(m.frame, r.position, none);
    hammerBank.makeImprint(m.hammer, r.position, r.hammerResonances);
  }
  reset();
}

void PianoAction::reset() noexcept {
  keybedBank.reset();
  leverBank.reset();
  frameBank.reset();
  hammerBank.reset();
}

double PianoAction::chance() noexcept {
  state = dsp::xorshift32(state);
  return static_cast<double>(state) * 0x1p-32;
}

double PianoAction::around(double amount) noexcept {
  return 1.0 + amount * (2.0 * chance() - 1.0);
}

int PianoAction::nextSeed() noexcept {
  state = state * 1664525u + 1013904223u;
  return static_cast<int>(state);
}

std::pair<double, double> PianoAction::strikeTimes(std::size_t k,
                                                   double hammerSpeed) const noexcept {
  const KeyRecord& r = keys[std::min<std::size_t>(k, kKeys - 1)];
  // Written so that NaN counts as the slowest stroke.
  const double m = hammerSpeed > 0.2 ? hammerSpeed : 0.2;
  // 5.5 is the ratio of hammer to key travel.
  const double t1 = std::max(0.0, r.lateDistance * 5.5 / m - r.earlyDistance / m);
  const double t2 = r.dipDistance / (m * r.speedRatio);
  return {t1, t2};
}

ActionResonator::Contact PianoAction::contact(double amplitude, double duration, double delay,
                                              float roughness, float position) noexcept {
  ActionResonator::Contact contact;
  contact.amplitude = static_cast<float>(amplitude);
  contact.duration = duration;
  contact.delay = delay;
  contact.roughness = roughness;
  contact.position = position;
  contact.seed = nextSeed();
  return contact;
}

void PianoAction::hit(ActionResonator& bank, double amplitude, double duration, double delay,
                      float roughness, float position,
                      const std::array<float, 3>& resonances) noexcept {
  ActionResonator::Contact c = contact(amplitude, duration, delay, roughness, position);
  c.resonances = resonances;
  bank.strike(c);
}

void PianoAction::hit(ActionResonator& bank, const ActionResonator::Imprint& imprint,
                      double amplitude, double duration, double delay, float roughness,
                      float position) noexcept {
  bank.strike(contact(amplitude, duration, delay, roughness, position), imprint);
}

// The random draws below are taken strictly in the order written (one statement each): the
// sequence of contacts depends only on the order of the calls.

void PianoAction::keyDown(std::size_t k, float hammerSpeed, float level) noexcept {
  if (k >= keyImprints.size() || !audible(level) || !std::isfinite(hammerSpeed))
    return;
  const KeyRecord& r = keys[k];
  const KeyImprints& m = keyImprints[k];
  const double c = level;
  const double D = r.durationScale;
  const float x = r.position;

  const double a = std::max(static_cast<double>(hammerSpeed), 0.2) * around(0.05);
  const double base = a / 5.5;
  // Floors of the duration bases: a very soft stroke does not make endless contacts.
  const double b2 = std::max(2.0 * base, 0.05);
  const double b3 = std::max(a / 3.0, 0.05);
  const auto [t1, t2] = strikeTimes(k, a);

  // 1: the key leaves the front rail (frame knock).
  const double knock = c * 0.006 * 1.6 * base * r.knockScale * around(0.3);
  hit(frameBank, m.frame, knock, D * 0.0007 * std::pow(b2, -0.3), 0.0, 1.0f, x);
  // 2, 3: the hammer shank thrown, heard on the hammer and the frame.
  const double w = c * r.contactLevel * a * (1.0 + r.speedRatio);
  const double throwLevel = 0.25 * w * around(0.15);
  hit(hammerBank, m.hammer, throwLevel, D * 0.0012 * std::pow(b3, -0.3), 0.0, 0.6f, x);
  hit(frameBank, m.frame, 0.04 * w, D * 0.002 * std::pow(b3, -0.3), 0.0, 0.8f, x);
  // 4, 5: the lever knock at t1.
  const double leverBed = 0.3 * c * std::pow(base, 0.6) * around(0.2);
  const double leverDuration = D * 0.0032 * std::pow(b2, -0.3);
  const double leverDelay = t1 * around(0.2);
  hit(keybedBank, m.keybed, leverBed, leverDuration, leverDelay, 1.0f, x);
  const double leverKnock = 0.05 * c * std::pow(base, 0.6) * around(0.2);
  hit(leverBank, m.lever, leverKnock, leverDuration, leverDelay, 1.3f, x);
  // 6, 7: the key lands on the keybed at t2.
  const double c2 = c * r.contactLevel * r.speedRatio * a * around(0.35);
  const double bedDuration = D * 0.004 * std::pow(b3, -0.3);
  const double bedDelay = t2 * around(0.2);
  hit(hammerBank, m.hammer, c2, bedDuration, bedDelay, 2.5f, x);
  hit(leverBank, m.lever, 0.5 * c2, bedDuration, bedDelay, 1.5f, x);
}

void PianoAction::keyUp(std::size_t k, float velocity, float level, bool damperLands) noexcept {
  if (k >= keyImprints.size() || !audible(level))
    return;
  const KeyRecord& r = keys[k];
  const KeyImprints& m = keyImprints[k];
  const double b = level;
  const double D = r.durationScale;
  const double K = r.knockScale;
  const float x = r.position;

  // Release speed 0.12..0.67 (NaN counts as 0).
  const double v = velocity > 0.0f ? std::min(static_cast<double>(velocity), 1.0) : 0.0;
  const double rv = 0.12 + 0.55 * v;
  const double h = around(0.15) * rv;
  const double jitter = around(0.3);
  // Time the key takes to rise, seconds.
  const double l = 0.003 / h;

  // 1, 2: the felt under the key and the lever rubbing as the key rises.
  hit(leverBank, m.lever, b * 0.0003 * K * jitter, 0.05 + 2.5 * l, 0.0, 12.0f, x);
  const double rub = b * 0.0003 * K * around(0.3);
  hit(frameBank, m.frame, rub, 0.07 + 3.0 * l, 0.0, 12.0f, x);
  // 3: the key reaching the front rail.
  const double rail = b * 0.006 * 0.15 * K * around(0.4);
  hit(frameBank, m.frame, rail, D * 0.0008, 0.3 * l, 1.0f, x);
  // 4: the damper landing.
  if (damperLands) {
    const double damper = b * 0.03 * 0.25 * around(0.25);
    hit(frameBank, m.frame, damper, D * 0.004, 0.2 * l, 0.8f, x);
  }

  // Key bounce: three ever smaller, ever quicker rebounds on the back rail.
  const double Dp = std::pow(std::max(h / 0.4, 0.05), -0.3);
  const double F = 0.018 + 0.012 * chance();
  const double g = b * 0.24 * h * around(0.2);
  double t = l;
  double w = 1.0;
  for (int j = 0; j < 3; ++j) {
    hit(keybedBank, m.keybed, 1.6 * w * g, D * 0.009 * Dp, t, 0.15f, x);
    hit(leverBank, m.lever, 0.08 * w * g, D * 0.0045 * Dp, t, 0.6f, x);
    t += (1.0 - 0.25 * j) * F;
    w *= 0.35 * around(0.3);
  }

  // Rest: the hammer settling on its rail and the key at rest.
  const double bb = b * r.contactLevel * 0.6 * around(0.25);
  const double t3 = l + 0.012 + 0.02 * chance();
  hit(hammerBank, m.hammer, 0.5 * bb, D * 0.005, t3, 1.0f, x);
  hit(keybedBank, m.keybed, 6.0 * bb, D * 0.007, t3, 0.2f, x);
  hit(frameBank, m.frame, 0.3 * bb, D * 0.005, t3, 0.5f, x);
  const double settle = l + 0.03 + 0.015 * chance();
  hit(hammerBank, m.hammer, 0.15 * bb, D * 0.005, settle, 1.0f, x);
}

void PianoAction::pedalDown(float level, [[maybe_unused]] float pedal) noexcept {
  if (!audible(level))
    return;
  const double a = level;
  // The trapwork and damper lift rubbing (long and rough), spread over the keyboard.
  for (const float position : {0.15f, 0.4f, 0.65f}) {
    const double amplitude = a * 0.0004 * around(0.3);
    const double duration = 0.1 + 0.08 * chance();
    const double delay = 0.01 * chance();
    hit(frameBank, amplitude, duration, delay, 14.0f, position, none);
  }
  // Dampers leaving their strings: short clicks anywhere.
  for (int i = 0; i < 3; ++i) {
    const double amplitude = a * 0.0003 * around(0.5);
    const double delay = 0.05 * chance();
    const auto position = static_cast<float>(chance());
    hit(frameBank, amplitude, 0.0012, delay, 1.0f, position, none);
  }
  // The pedal reaching its stop.
  const double stop = a * 0.05 * around(0.2);
  const double delay = 0.03 + 0.02 * chance();
  hit(keybedBank, stop, 0.008, delay, 0.1f, 0.5f, none);
}

void PianoAction::pedalUp(float level) noexcept {
  if (!audible(level))
    return;
  const double a = level;
  // The dampers coming down, treble first, the trapwork rubbing as it returns.
  for (const double position : {0.7, 0.45, 0.2}) {
    const double amplitude = 0.6 * a * 0.0004 * around(0.3);
    const double duration = 0.2 + 0.12 * chance();
    const double delay = 0.03 * (1.0 - position) + 0.01 * chance();
    hit(frameBank, amplitude, duration, delay, 14.0f, static_cast<float>(position), none);
  }
  for (int i = 0; i < 2; ++i) {
    const double amplitude = a * 0.0003 * around(0.5);
    const double delay = 0.08 * chance();
    const auto position = static_cast<float>(chance());
    hit(frameBank, amplitude, 0.0012, delay, 1.0f, position, none);
  }
  // The pedal back on its rest.
  const double rest = 0.5 * a * 0.05 * around(0.25);
  const double delay = 0.09 + 0.04 * chance();
  hit(keybedBank, rest, 0.01, delay, 0.1f, 0.5f, none);
}

bool PianoAction::isActive() const noexcept {
  return keybedBank.isActive() || leverBank.isActive() || frameBank.isActive() ||
         hammerBank.isActive();
}

void PianoAction::process(std::span<float> left, std::span<float> right) noexcept {
  keybedBank.process(left, right, action::keybedGain);
  leverBank.process(left, right, action::leverGain);
  frameBank.process(left, right, action::frameGain);
  hammerBank.process(left, right, action::hammerGain);
}

} // namespace norva::piano
