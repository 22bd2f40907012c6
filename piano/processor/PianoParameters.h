// The piano's automatable parameters: ids, the table of their ranges, defaults and texts, and
// the value texts.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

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

} // namespace paramId

// How a parameter is built.
enum class ParameterKind : int {
  modelChoice, // a choice of the instrument models, named after their scale designs
  lidChoice,   // a choice of "Closed", "Half open", "Open"
  number,      // a float on minimum..maximum with the given step and skew
  integer,     // an integer on minimum..maximum
  toggle,      // a switch, off or on
};

// How the travel of a float control is skewed.
enum class Skew : int {
  given,       // the skew in the table
  oneAtMiddle, // the value 1 at the middle of the travel (factorSkew)
  geometric,   // the geometric mean of the ends at the middle (geometricSkew)
};

// The text a parameter shows for its value.
enum class ValueText : int {
  standard, // the framework's default text
  factor,   // asFactor
  percent,  // asPercent, read back by fromPercent
  hardness, // hardnessText, read back by fromHardness
  ratio,    // ratioText
  time,     // timeText
};

// The unit label of a parameter.
enum class Unit : int {
  none,
  decibels,  // "dB", never translated
  millis,    // "ms", never translated
  cents,     // "cents", translated
  semitones, // "semitones", translated
};

// One parameter: everything the layout, the processor and the presets need to know of it.
struct ParameterSpec {
  const char* id;   // the id (one of paramId)
  const char* name; // English display name, translated when the layout is built
  ParameterKind kind = ParameterKind::number;
  float minimum = 0.0f, maximum = 1.0f;
  float step = 0.0f; // 0: continuous
  Skew skewRule = Skew::given;
  float skew = 1.0f;
  float defaultValue = 0.0f; // plain value (a choice's index)
  ValueText text = ValueText::standard;
  Unit unit = Unit::none;
};

namespace parameterKinds {
// A continuous factor with 1.0 (the neutral setting) at the middle of the travel.
constexpr ParameterSpec factor(const char* id, const char* name, float minimum, float maximum) {
  return {id,   name, ParameterKind::number, minimum, maximum, 0.0f, Skew::oneAtMiddle,
          1.0f, 1.0f, ValueText::factor};
}
// A continuous 0..1 amount shown in percent.
constexpr ParameterSpec amount(const char* id, const char* name, float defaultValue) {
  return {id,   name,         ParameterKind::number, 0.0f, 1.0f, 0.0f, Skew::given,
          1.0f, defaultValue, ValueText::percent};
}
// A level in dB on a 0.1 dB grid.
constexpr ParameterSpec level(const char* id, const char* name, float minimum, float maximum,
                              float defaultValue) {
  return {id,   name,         ParameterKind::number, minimum,       maximum, 0.1f, Skew::given,
          1.0f, defaultValue, ValueText::standard,   Unit::decibels};
}
// A time in ms, continuous, with the geometric mean of its ends at the middle of the travel.
constexpr ParameterSpec time(const char* id, const char* name, float minimum, float maximum,
                             float defaultValue) {
  return {id,   name,         ParameterKind::number, minimum,     maximum, 0.0f, Skew::geometric,
          1.0f, defaultValue, ValueText::time,       Unit::millis};
}
} // namespace parameterKinds

// The piano's parameters in layout order: the processor's parameter order, the order of the
// saved state's PARAM children and of the processor's parameter indices.
inline constexpr ParameterSpec kParameterTable[] = {
    {paramId::model, "Model", ParameterKind::modelChoice, 0.0f, 2.0f},
    {paramId::hardness, "Hammer hardness", ParameterKind::number, -1.0f, 1.0f, 0.0f, Skew::given,
     1.0f, 0.0f, ValueText::hardness},
    parameterKinds::factor(paramId::hammerWidth, "Hammer width", 0.5f, 2.0f),
    parameterKinds::factor(paramId::velocityCurve, "Velocity curve", 0.5f, 2.0f),
    {paramId::unison, "Unison detune", ParameterKind::number, 0.0f, 4.0f, 0.01f, Skew::given, 1.0f,
     0.2f, ValueText::standard, Unit::cents},
    parameterKinds::factor(paramId::inharmonicity, "Inharmonicity", 0.25f, 2.0f),
    parameterKinds::factor(paramId::sustain, "Sustain", 0.5f, 2.0f),
    parameterKinds::factor(paramId::trebleDamping, "Treble damping", 0.25f, 4.0f),
    parameterKinds::amount(paramId::warmth, "Warmth", 0.5f),
    parameterKinds::amount(paramId::soundboard, "Soundboard", 1.0f),
    parameterKinds::amount(paramId::micPosition, "Microphone position", 0.5f),
    parameterKinds::amount(paramId::micDistance, "Microphone distance", 0.35f),
    parameterKinds::amount(paramId::width, "Stereo width", 0.7f),
    parameterKinds::amount(paramId::roomSize, "Room size", 0.4f),
    parameterKinds::amount(paramId::roomAmount, "Room amount", 0.25f),
    {paramId::transpose, "Transpose", ParameterKind::integer, -24.0f, 24.0f, 1.0f, Skew::given,
     1.0f, 0.0f, ValueText::standard, Unit::semitones},
    {paramId::dynamics, "Touch dynamics", ParameterKind::number, 0.5f, 2.5f, 0.01f, Skew::given,
     1.0f, 1.4f, ValueText::factor},
    {paramId::actionNoise, "Action noise", ParameterKind::number, 0.0f, 3.0f, 0.01f, Skew::given,
     1.0f, 1.0f, ValueText::factor},
    parameterKinds::level(paramId::trebleLevel, "Treble strings", -6.0f, 12.0f, 4.0f),
    parameterKinds::level(paramId::bassLevel, "Bass strings", -12.0f, 6.0f, 0.0f),
    {paramId::lid, "Lid", ParameterKind::lidChoice, 0.0f, 2.0f, 1.0f, Skew::given, 1.0f, 2.0f},
    parameterKinds::level(paramId::eqLow, "Bass", -12.0f, 12.0f, 0.0f),
    parameterKinds::level(paramId::eqMid, "Mids", -12.0f, 12.0f, 0.0f),
    parameterKinds::level(paramId::eqHigh, "Treble", -12.0f, 12.0f, 0.0f),
    {paramId::compOn, "Comp", ParameterKind::toggle},
    parameterKinds::level(paramId::compThreshold, "Threshold", -40.0f, 0.0f, -18.0f),
    {paramId::compRatio, "Ratio", ParameterKind::number, 1.0f, 10.0f, 0.1f, Skew::given, 0.5f, 3.0f,
     ValueText::ratio},
    parameterKinds::time(paramId::compAttack, "Attack", 1.0f, 100.0f, 15.0f),
    parameterKinds::time(paramId::compRelease, "Release", 20.0f, 1000.0f, 200.0f),
    parameterKinds::level(paramId::compMakeup, "Make-up", 0.0f, 18.0f, 0.0f),
    parameterKinds::level(paramId::volume, "Volume", -24.0f, 12.0f, 0.0f),
};

// Number of parameters of the piano.
inline constexpr int kParameterCount = static_cast<int>(std::size(kParameterTable));

// True when no id appears twice in the table (the saved state is keyed by id).
constexpr bool parameterIdsUnique() {
  for (std::size_t i = 0; i < std::size(kParameterTable); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (std::string_view(kParameterTable[i].id) == kParameterTable[j].id)
        return false;
  return true;
}
static_assert(parameterIdsUnique());

// The position of a parameter in the table; an id that is not there does not compile.
consteval std::size_t parameterIndex(std::string_view id) {
  for (std::size_t i = 0; i < std::size(kParameterTable); ++i)
    if (id == kParameterTable[i].id)
      return i;
  throw "not a parameter id";
}

// A parameter's position in the table, found when compiling: `value(paramId::volume)` for a
// function taking a ParameterAt costs no look-up at run time.
struct ParameterAt {
  std::size_t index;
  consteval ParameterAt(const char* id) : index(parameterIndex(id)) {} // NOLINT: implicit
};

namespace paramId {
// Every id in layout order.
inline constexpr std::array<const char*, kParameterCount> all = [] {
  std::array<const char*, kParameterCount> ids{};
  for (std::size_t i = 0; i < ids.size(); ++i)
    ids[i] = kParameterTable[i].id;
  return ids;
}();
} // namespace paramId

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
