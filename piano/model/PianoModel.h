// The physical design of every key: string, wire, inharmonicity, damper and hammer.
#pragma once

#include "piano/model/ModelKind.h"

#include <cmath>

namespace norva::piano {

// Scale constants of one instrument model.
struct ScaleDesign {
  const char* name;       // display name, the model parameter's choice text
  double longestString;   // m, asymptotic speaking length of the lowest strings
  double tension;         // N, design tension of every string
  double sustainScale;    // divides the fundamental T60 into a decay rate
  double damperScale;     // multiplies the damper decay rates
  double hammerMassScale; // multiplies the hammer masses
  bool upright;           // the upright's soft pedal moves the hammers closer
};

// The hammer of one key.
struct HammerParameters {
  double mass = 0.003;        // kg
  double stiffness = 4.5e9;   // felt constant K, N per metre^exponent
  double exponent = 2.5;      // felt exponent p
  double hysteresis = 2.5e-5; // s, felt relaxation time
};

// The complete physical design of one key.
struct NoteParameters {
  int note = 60;                       // MIDI key number 21..108
  double frequency = 261.63;           // Hz, nominal fundamental
  double length = 0.62;                // m, speaking length
  double tension = 720.0;              // N
  double linearDensity = 0.007;        // kg/m
  double diameter = 0.001;             // m, wire (or core) diameter
  bool wound = false;                  // wound string
  double inharmonicity = 0.0004;       // stiffness coefficient B
  int stringCount = 3;                 // unison strings, 1..3
  int partialCount = 40;               // partials to synthesise, 1..128
  double strikePosition = 0.12;        // fraction of the length from the string's end
  double hammerWidth = 0.018;          // m, contact patch width
  double fundamentalDecay = 0.5;       // 1/s, amplitude decay of the first partial
  double frequencyDamping = 3e-8;      // 1/s per Hz^2, frequency-dependent decay
  double companionLevel = 0.03;        // excitation level of each partial's companion mode
  double damperDecay = 25.0;           // 1/s, extra decay of a fully engaged damper
  bool hasDamper = true;               // the key has a damper
  double damperPosition = 0.19;        // fraction of the length, centre of the felt
  double damperWidth = 0.07;           // fraction of the length covered by the felt
  double axialStiffness = 2e5;         // N, E*A of the (core) wire
  double longitudinalFrequency = 2000; // Hz, fundamental of the longitudinal vibration
  HammerParameters hammer;             // the key's hammer
};

// The player's voicing (neutral values shown).
struct Voicing {
  double hardness = 1.0;      // multiplies the felt stiffness
  double hammerWidth = 1.0;   // multiplies the contact width
  double unison = 0.2;        // unison detuning spread, cents
  double inharmonicity = 1.0; // multiplies B
  double sustain = 1.0;       // divides the fundamental decay rate
  double trebleDamping = 1.0; // multiplies the frequency-dependent damping
  double coupling = 1.0;      // multiplies the bridge coupling
};

// One hammer stroke.
struct Strike {
  double hammerSpeed = 0.0;     // m/s at contact
  double excitationScale = 1.0; // loudness scale, clamped by the key to 0.05..4
  bool unaCorda = false;        // the soft pedal is down
  bool upright = false;         // the model is an upright
  Voicing voicing;              // voicing of this stroke
};

// The constant scale design of a model (kind must be 0..2).
const ScaleDesign& scaleDesign(ModelKind kind);

// The physical design of key `note` (clamped to 21..108); referenceA is key 69's frequency.
NoteParameters computeNote(const ScaleDesign& design, int note, double referenceA);

// Frequency of partial n (1-based) of a stiff string with fundamental f and stiffness
// coefficient B: n·f·sqrt((1 + B·n²)/(1 + B)).
inline double partialFrequency(double f, double B, int n) {
  return n * f * std::sqrt((1.0 + B * n * n) / (1.0 + B));
}

// The partials (1..128) of a string of fundamental f and stiffness coefficient B below 18 kHz,
// at least one.
int audiblePartials(double f, double B) noexcept;

// The default bridge coupling of a partial at `frequency` Hz (rad/s), before the board's own
// mobility is known.
double defaultBridgeCoupling(double frequency) noexcept;

// Relative damping of partial `partial` (1-based) by the damper felt, 1 for the fundamental.
double damperEfficiency(const NoteParameters& note, int partial);

} // namespace norva::piano
