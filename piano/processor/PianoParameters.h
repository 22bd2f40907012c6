// The piano's 31 automatable parameters: ids, ranges, defaults and value texts.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace norva::piano {

// Parameter ids, in layout order.
namespace paramId {
inline constexpr const char* model = "model";                 // instrument model (choice)
inline constexpr const char* hardness = "hardness";           // hammer hardness exponent
inline constexpr const char* hammerWidth = "hammerWidth";     // hammer width factor
inline constexpr const char* velocityCurve = "velocityCurve"; // velocity curve factor
inline constexpr const char* unison = "unison";               // unison detune, cents
inline constexpr const char* inharmonicity = "inharmonicity"; // inharmonicity factor
inline constexpr const char* sustain = "sustain";             // sustain factor
inline constexpr const char* trebleDamping = "trebleDamping"; // treble damping factor
inline constexpr const char* warmth = "warmth";               // warmth amount
inline constexpr const char* soundboard = "soundboard";       // soundboard share
inline constexpr const char* micPosition = "micPosition";     // microphone position
inline constexpr const char* micDistance = "micDistance";     // microphone distance
inline constexpr const char* width = "width";                 // stereo width
inline constexpr const char* roomSize = "roomSize";           // room size
inline constexpr const char* roomAmount = "roomAmount";       // room amount
inline constexpr const char* transpose = "transpose";         // semitone offset
inline constexpr const char* dynamics = "dynamics";           // touch dynamics factor
inline constexpr const char* actionNoise = "actionNoise";     // action noise level
inline constexpr const char* trebleLevel = "trebleLevel";     // treble strings level, dB
inline constexpr const char* bassLevel = "bassLevel";         // bass strings level, dB
inline constexpr const char* lid = "lid";                     // lid opening (choice)
inline constexpr const char* eqLow = "eqLow";                 // low shelf gain, dB
inline constexpr const char* eqMid = "eqMid";                 // mid band gain, dB
inline constexpr const char* eqHigh = "eqHigh";               // high shelf gain, dB
inline constexpr const char* compOn = "compOn";               // compressor switch
inline constexpr const char* compThreshold = "compThreshold"; // compressor threshold, dB
inline constexpr const char* compRatio = "compRatio";         // compressor ratio
inline constexpr const char* compAttack = "compAttack";       // compressor attack, ms
inline constexpr const char* compRelease = "compRelease";     // compressor release, ms
inline constexpr const char* compMakeup = "compMakeup";       // compressor make-up gain, dB
inline constexpr const char* volume = "volume";               // output volume, dB

// Every id in layout order.
inline constexpr std::array<const char*, 31> all = {
    model,         hardness,   hammerWidth, velocityCurve, unison,        inharmonicity, sustain,
    trebleDamping, warmth,     soundboard,  micPosition,   micDistance,   width,         roomSize,
    roomAmount,    transpose,  dynamics,    actionNoise,   trebleLevel,   bassLevel,     lid,
    eqLow,         eqMid,      eqHigh,      compOn,        compThreshold, compRatio,     compAttack,
    compRelease,   compMakeup, volume};
} // namespace paramId

// Number of parameters of the piano.
inline constexpr int kParameterCount = 31;

// Builds the piano's parameters as a flat layout in their fixed order. Display names are
// translated with the mappings active now; choice texts stay English.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The value with exactly 2 decimals followed by "x" (1 gives 1.00x).
juce::String asFactor(float value, int maximumLength);
// The value in percent, rounded to an integer (halves to even), followed by " %".
juce::String asPercent(float value, int maximumLength);
// The hammer hardness factor 4^value with exactly 2 decimals followed by "x".
juce::String hardnessText(float value, int maximumLength);
// The compressor ratio with 1 decimal followed by ":1".
juce::String ratioText(float value, int maximumLength);
// A time in ms: 1 decimal below 100 ms, whole milliseconds from there on (the unit is the
// parameter's label).
juce::String timeText(float value, int maximumLength);
// The amount of a text in percent ("35 %" and "35" give 0.35).
float fromPercent(const juce::String& text);
// The hardness exponent of a text showing the factor ("2.00x" gives 0.5).
float fromHardness(const juce::String& text);
// A switch state of a text: on, yes, true, a non-zero number, or "On" in the current
// language.
bool switchFromText(const juce::String& text);

// The skew that puts the plain value 1 at the middle of a min..max control's travel.
float factorSkew(float minimum, float maximum);
// The skew that puts the geometric mean of min and max at the middle of the travel.
float geometricSkew(float minimum, float maximum);

} // namespace norva::piano
