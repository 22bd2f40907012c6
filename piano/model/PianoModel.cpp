#include "piano/model/PianoModel.h"

#include "dsp/MathConstants.h"
#include "piano/model/Keyboard.h"
#include "piano/model/ModelRegistry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace norva::piano {

namespace {

using dsp::pi;

using Breakpoint = std::pair<double, double>;

// Piecewise-linear interpolation, held at the end values. The segment used is the one whose
// right end is the first breakpoint at or above x.
template <std::size_t N> double interp(const std::array<Breakpoint, N>& table, double x) {
  if (x <= table.front().first)
    return table.front().second;
  for (std::size_t i = 1; i < N; ++i) {
    if (table[i].first >= x) {
      const auto [x0, y0] = table[i - 1];
      const auto [x1, y1] = table[i];
      return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
  }
  return table.back().second;
}

// Correction of the stiffness coefficient by key (scaling practice of real instruments).
constexpr std::array<Breakpoint, 13> inharmonicityCorrection{{{21, 1.45},
                                                              {24, 1.40},
                                                              {27, 0.75},
                                                              {39, 0.80},
                                                              {42, 0.45},
                                                              {51, 0.45},
                                                              {57, 0.57},
                                                              {63, 0.65},
                                                              {69, 0.82},
                                                              {81, 0.85},
                                                              {87, 0.88},
                                                              {93, 0.90},
                                                              {108, 0.90}}};

// Fundamental T60 in seconds by log2 of the frequency.
constexpr std::array<Breakpoint, 7> fundamentalSustain{
    {{4.78, 45}, {5.78, 40}, {6.5, 22}, {7.78, 16}, {8.2, 22}, {10.03, 14}, {12.03, 7}}};

// Hammer mass in grams by key.
constexpr std::array<Breakpoint, 5> hammerMassGrams{
    {{21, 6.0}, {36, 4.9}, {60, 2.97}, {96, 2.2}, {108, 2.0}}};

// Felt exponent by key.
constexpr std::array<Breakpoint, 7> hammerExponent{
    {{21, 2.2}, {36, 2.3}, {60, 2.5}, {90, 2.875}, {93, 2.44}, {96, 2.0}, {108, 2.1}}};

// log10 of the felt stiffness by key.
constexpr std::array<Breakpoint, 10> hammerStiffnessLog10{{{21, 8.0},
                                                           {36, 8.2},
                                                           {48, 8.525},
                                                           {60, 9.15},
                                                           {72, 9.85},
                                                           {84, 10.3},
                                                           {90, 11.275},
                                                           {93, 10.237},
                                                           {96, 9.0},
                                                           {108, 9.4}}};

// Density of a 1.15 mm steel wire, kg/m: pi * 7850 * 0.00115^2 / 4.
constexpr double maxPlainDensity = 0.008153709208081034;
// pi times the density of steel (7850 kg/m^3).
constexpr double piSteelDensity = 24661.502330679876;
// Thinnest plain wire, m, and its density, kg/m.
constexpr double minPlainDiameter = 0.000775;
constexpr double minPlainDensity = 0.0037030787093411495;
// pi^3 times Young's modulus of steel (2e11 Pa).
constexpr double piCubedYoung = 6201255336059.963;
// ln(1000): an amplitude fall of 60 dB.
constexpr double ln1000 = 6.91;

double damperT60(double k) {
  if (k <= 28)
    return 0.5;
  if (k <= 40)
    return 0.5 - 0.14 * (k - 28) / 12;
  if (k <= 60)
    return 0.36 - 0.23 * (k - 40) / 20;
  if (k <= 84)
    return 0.13 - 0.05 * (k - 60) / 24;
  return 0.08;
}

} // namespace

const ScaleDesign& scaleDesign(ModelKind kind) {
  return modelEntry(kind).design;
}

NoteParameters computeNote(const ScaleDesign& design, int noteNumber, double referenceA) {
  NoteParameters p;
  const int key = std::clamp(noteNumber, kLowestNote, kHighestNote);
  const double k = key;
  p.note = key;

  const double f = referenceA * std::pow(2.0, (k - 69.0) / 12.0);
  p.frequency = f;

  // Speaking length: about 51 mm for the top string (4186.01 Hz), approaching the model's
  // longest string in the bass.
  const double L =
      design.longestString * std::tanh(0.051 * std::pow(4186.01 / f, 0.92) / design.longestString);
  p.length = L;

  double T = design.tension;
  double mu = T / (4.0 * L * L * f * f);
  double d = 0.0;
  if (mu <= maxPlainDensity) {
    p.wound = false;
    p.stringCount = 3;
    d = std::sqrt(4.0 * mu / piSteelDensity);
    if (d < minPlainDiameter) {
      d = minPlainDiameter;
      mu = minPlainDensity;
      T = 4.0 * L * L * f * f * mu;
    }
  } else {
    p.wound = true;
    p.stringCount = 2;
    d = std::min(0.00115 * std::pow(mu / maxPlainDensity, 0.12), 0.0017);
  }
  p.tension = T;
  p.linearDensity = mu;
  p.diameter = d;

  double B = piCubedYoung * d * d * d * d / (64.0 * T * L * L);
  B *= interp(inharmonicityCorrection, k);
  if (key <= 28)
    p.stringCount = 1;
  p.inharmonicity = B;

  p.partialCount = audiblePartials(f, B);

  if (key <= 72)
    p.strikePosition = 0.12;
  else if (key <= 96)
    p.strikePosition = 0.12 - 0.0575 * (k - 72) / 24;
  else
    p.strikePosition = 0.0625;

  if (key <= 21)
    p.hammerWidth = 0.028;
  else if (key <= 60)
    p.hammerWidth = 0.028 - 0.010 * (k - 21) / 39;
  else
    p.hammerWidth = 0.018 - 0.008 * (k - 60) / 48;

  const double T60 = interp(fundamentalSustain, std::log2(f));
  p.fundamentalDecay = ln1000 / (T60 * design.sustainScale);

  if (key <= 54)
    p.companionLevel = 0.1;
  else if (key <= 60)
    p.companionLevel = 0.1 - 0.07 * (k - 54) / 6;
  else
    p.companionLevel = 0.03;

  p.hasDamper = key < 89;
  const double damperSeconds = damperT60(k);
  // The end values are written out: 6.91 / 0.5 and 6.91 / 0.08.
  const double damperRate = key <= 28 ? 13.82 : key > 84 ? 86.375 : ln1000 / damperSeconds;
  p.damperDecay = damperRate * design.damperScale;

  p.damperPosition = std::min(1.6 * p.strikePosition, 0.3);
  const double felt = key < 48 ? 0.08 : 0.045; // m, length of the damper felt
  p.damperWidth = std::min(felt / L, 0.25);

  // E*A with E = 2e11 Pa: 2e11 * pi equals 628318530717.9586.
  p.axialStiffness = 628318530717.9586 * d * d * 0.25;
  p.longitudinalFrequency = std::sqrt(p.axialStiffness / mu) / (2.0 * L);

  p.hammer.mass = interp(hammerMassGrams, k) * 0.001 * design.hammerMassScale;
  p.hammer.exponent = interp(hammerExponent, k);
  p.hammer.stiffness = std::pow(10.0, interp(hammerStiffnessLog10, k));
  p.hammer.hysteresis = 2.5e-5;

  p.frequencyDamping = 3e-8;
  return p;
}

int audiblePartials(double f, double B) noexcept {
  int count = 0;
  for (int n = 1; n <= 128; ++n) {
    const double fn = partialFrequency(f, B, n);
    if (fn >= 18000.0)
      break;
    count = n;
  }
  return std::max(count, 1);
}

double defaultBridgeCoupling(double frequency) noexcept {
  return 0.2 + 2.2e-4 * frequency;
}

double damperEfficiency(const NoteParameters& note, int partial) {
  const double a = std::max(note.damperPosition - note.damperWidth / 2.0, 0.0);
  const double b = std::min(note.damperPosition + note.damperWidth / 2.0, 1.0);
  // Mean of sin^2(m*pi*x) over [a, b].
  const auto mean = [a, b](double m) {
    return 0.5 -
           (std::sin(2.0 * pi * m * b) - std::sin(2.0 * pi * m * a)) / (4.0 * pi * m * (b - a));
  };
  const double n = partial;
  const double ratio = mean(n) / std::max(mean(1.0), 1e-6);
  return std::clamp(ratio, 0.45, 4.0) * std::min(1.0 + 0.1 * (n - 1.0), 3.0);
}

} // namespace norva::piano
