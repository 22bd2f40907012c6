// The piano's automatable parameters: ids, the table of their ranges, defaults, texts, where
// their values go and where the panel shows them, and the value texts.
#pragma once

#include "piano/processor/PianoSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

namespace norva::piano {

// Parameter ids, in layout order.
namespace paramId {
inline constexpr const char* model = "model";                   // instrument model (choice)
inline constexpr const char* hardness = "hardness";             // hammer hardness exponent
inline constexpr const char* hammerWidth = "hammerWidth";       // hammer width factor
inline constexpr const char* velocityCurve = "velocityCurve";   // velocity curve factor
inline constexpr const char* unison = "unison";                 // unison detune, cents
inline constexpr const char* inharmonicity = "inharmonicity";   // inharmonicity factor
inline constexpr const char* sustain = "sustain";               // sustain factor
inline constexpr const char* trebleDamping = "trebleDamping";   // treble damping factor
inline constexpr const char* warmth = "warmth";                 // warmth amount
inline constexpr const char* soundboard = "soundboard";         // soundboard share
inline constexpr const char* micPosition = "micPosition";       // microphone position
inline constexpr const char* micDistance = "micDistance";       // microphone distance
inline constexpr const char* width = "width";                   // stereo width
inline constexpr const char* roomSize = "roomSize";             // room size
inline constexpr const char* roomAmount = "roomAmount";         // room amount
inline constexpr const char* transpose = "transpose";           // semitone offset
inline constexpr const char* dynamics = "dynamics";             // touch dynamics factor
inline constexpr const char* actionNoise = "actionNoise";       // action noise level
inline constexpr const char* trebleLevel = "trebleLevel";       // treble strings level, dB
inline constexpr const char* bassLevel = "bassLevel";           // bass strings level, dB
inline constexpr const char* lid = "lid";                       // lid opening (choice)
inline constexpr const char* eqLow = "eqLow";                   // low shelf gain, dB
inline constexpr const char* eqMid = "eqMid";                   // mid band gain, dB
inline constexpr const char* eqHigh = "eqHigh";                 // high shelf gain, dB
inline constexpr const char* compOn = "compOn";                 // compressor switch
inline constexpr const char* compThreshold = "compThreshold";   // compressor threshold, dB
inline constexpr const char* compRatio = "compRatio";           // compressor ratio
inline constexpr const char* compAttack = "compAttack";         // compressor attack, ms
inline constexpr const char* compRelease = "compRelease";       // compressor release, ms
inline constexpr const char* compMakeup = "compMakeup";         // compressor make-up gain, dB
inline constexpr const char* volume = "volume";                 // output volume, dB
inline constexpr const char* concertPitch = "concertPitch";     // A4, Hz
inline constexpr const char* temperament = "temperament";       // temperament (choice)
inline constexpr const char* temperamentKey = "temperamentKey"; // key it is built on (choice)
inline constexpr const char* stretch = "stretch";               // octave stretch (choice)

} // namespace paramId

// How a parameter is built.
enum class ParameterKind : int {
  modelChoice, // a choice of the instrument models, named after their scale designs
  lidChoice,   // a choice of "Closed", "Half open", "Open"
  number,      // a float on minimum..maximum with the given step and skew
  integer,     // an integer on minimum..maximum
  toggle,      // a switch, off or on
  textChoice,  // a choice of the row's `choices` (English, translated for display)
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
  hertz,     // "Hz", never translated
};

// The section of the control panel that shows a parameter, in the panel's order.
enum class PanelSection : int {
  none, // not on the panel (the header has its own control)
  body,
  hammer,
  strings,
  tuning,
  touch,
  microphone,
  room,
  tone,
  compressor,
  output,
};

// Where a parameter's plain value goes: writes it into the settings of a block.
using Binding = void (*)(PianoSettings& settings, float value) noexcept;

// One parameter: everything the layout, the processor, the panel and the presets need to know
// of it.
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
  // Where the value goes once a block; nullptr: it is read where it is used (the transposition
  // by every note, the room size by the response synthesis).
  Binding bind = nullptr;
  PanelSection section = PanelSection::none; // where the panel shows it
  int panelRank = 0;                    // its place in the section (equal ranks keep table order)
  const char* caption = nullptr;        // the panel's English caption where it is not `name`
  const char* tooltip = nullptr;        // the panel's English tooltip, if any
  std::span<const char* const> choices{}; // the English texts of a textChoice

  // This parameter with its value going through `binding`.
  constexpr ParameterSpec to(Binding binding) const {
    ParameterSpec spec = *this;
    spec.bind = binding;
    return spec;
  }
  // This parameter shown in a section of the panel, with an optional tooltip and place.
  constexpr ParameterSpec shownIn(PanelSection where, const char* tip = nullptr,
                                  int rank = 0) const {
    ParameterSpec spec = *this;
    spec.section = where;
    spec.tooltip = tip;
    spec.panelRank = rank;
    return spec;
  }
  // This parameter as a choice of the given English texts.
  constexpr ParameterSpec choosing(std::span<const char* const> texts) const {
    ParameterSpec spec = *this;
    spec.kind = ParameterKind::textChoice;
    spec.minimum = 0.0f;
    spec.maximum = static_cast<float>(texts.size() - 1);
    spec.step = 1.0f;
    spec.choices = texts;
    return spec;
  }
  // This parameter with a caption of its own on the panel.
  constexpr ParameterSpec captioned(const char* words) const {
    ParameterSpec spec = *this;
    spec.caption = words;
    return spec;
  }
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
// saved state's PARAM children and of the processor's parameter indices. Each row says where
// its value goes and where the panel shows it; a new parameter is a new row at the end (and its
// German texts). NEEDS_TRANS marks the English texts for the translation tables.
inline constexpr ParameterSpec kParameterTable[] = {
    ParameterSpec{paramId::model, NEEDS_TRANS("Model"), ParameterKind::modelChoice, 0.0f,
                  static_cast<float>(kModelCount - 1)}
        .to([](PianoSettings& s, float v) noexcept { s.model = modelOfValue(v); })
        .shownIn(PanelSection::body),
    ParameterSpec{paramId::hardness, NEEDS_TRANS("Hammer hardness"), ParameterKind::number, -1.0f,
                  1.0f, 0.0f, Skew::given, 1.0f, 0.0f, ValueText::hardness}
        .to([](PianoSettings& s, float v) noexcept {
          s.voicing.hardness = std::pow(4.0, static_cast<double>(v));
        })
        .shownIn(PanelSection::hammer),
    parameterKinds::factor(paramId::hammerWidth, NEEDS_TRANS("Hammer width"), 0.5f, 2.0f)
        .to([](PianoSettings& s, float v) noexcept {
          s.voicing.hammerWidth = static_cast<double>(v);
        })
        .shownIn(PanelSection::hammer),
    parameterKinds::factor(paramId::velocityCurve, NEEDS_TRANS("Velocity curve"), 0.5f, 2.0f)
        .to([](PianoSettings& s, float v) noexcept {
          s.engine.velocityCurve = static_cast<double>(v);
        })
        .shownIn(PanelSection::hammer),
    ParameterSpec{paramId::unison, NEEDS_TRANS("Unison detune"), ParameterKind::number, 0.0f, 4.0f,
                  0.01f, Skew::given, 1.0f, 0.2f, ValueText::standard, Unit::cents}
        .to([](PianoSettings& s, float v) noexcept { s.voicing.unison = static_cast<double>(v); })
        .shownIn(PanelSection::strings),
    parameterKinds::factor(paramId::inharmonicity, NEEDS_TRANS("Inharmonicity"), 0.25f, 2.0f)
        .to([](PianoSettings& s, float v) noexcept {
          s.voicing.inharmonicity = static_cast<double>(v);
        })
        .shownIn(PanelSection::strings),
    parameterKinds::factor(paramId::sustain, NEEDS_TRANS("Sustain"), 0.5f, 2.0f)
        .to([](PianoSettings& s, float v) noexcept { s.voicing.sustain = static_cast<double>(v); })
        .shownIn(PanelSection::strings),
    parameterKinds::factor(paramId::trebleDamping, NEEDS_TRANS("Treble damping"), 0.25f, 4.0f)
        .to([](PianoSettings& s, float v) noexcept {
          s.voicing.trebleDamping = static_cast<double>(v);
        })
        .shownIn(PanelSection::strings),
    parameterKinds::amount(paramId::warmth, NEEDS_TRANS("Warmth"), 0.5f)
        .to([](PianoSettings& s, float v) noexcept { s.engine.warmth = v; })
        .shownIn(PanelSection::body,
                 NEEDS_TRANS("How much the soundboard absorbs high frequencies: warm and dark to "
                             "bright")),
    parameterKinds::amount(paramId::soundboard, NEEDS_TRANS("Soundboard"), 1.0f)
        .to([](PianoSettings& s, float v) noexcept { s.perspective.soundboardAmount = v; })
        .shownIn(PanelSection::body,
                 NEEDS_TRANS("Share of the sound that comes through the soundboard; the rest is "
                             "the bare string")),
    parameterKinds::amount(paramId::micPosition, NEEDS_TRANS("Microphone position"), 0.5f)
        .to([](PianoSettings& s, float v) noexcept { s.engine.position = v; })
        .shownIn(PanelSection::microphone),
    parameterKinds::amount(paramId::micDistance, NEEDS_TRANS("Microphone distance"), 0.35f)
        .to([](PianoSettings& s, float v) noexcept {
          s.perspective.micDistance = v;
          s.engine.distance = v;
        })
        .shownIn(PanelSection::microphone),
    parameterKinds::amount(paramId::width, NEEDS_TRANS("Stereo width"), 0.7f)
        .to([](PianoSettings& s, float v) noexcept {
          s.perspective.width = v;
          s.engine.width = v;
        })
        .shownIn(PanelSection::microphone),
    parameterKinds::amount(paramId::roomSize, NEEDS_TRANS("Room size"), 0.4f)
        .shownIn(PanelSection::room),
    parameterKinds::amount(paramId::roomAmount, NEEDS_TRANS("Room amount"), 0.25f)
        .to([](PianoSettings& s, float v) noexcept { s.perspective.roomAmount = v; })
        .shownIn(PanelSection::room),
    ParameterSpec{paramId::transpose, NEEDS_TRANS("Transpose"), ParameterKind::integer, -24.0f,
                  24.0f, 1.0f, Skew::given, 1.0f, 0.0f, ValueText::standard, Unit::semitones},
    ParameterSpec{paramId::dynamics, NEEDS_TRANS("Touch dynamics"), ParameterKind::number, 0.5f,
                  2.5f, 0.01f, Skew::given, 1.0f, 1.4f, ValueText::factor}
        .to([](PianoSettings& s, float v) noexcept { s.engine.dynamics = v; })
        .shownIn(PanelSection::touch,
                 NEEDS_TRANS("How strongly touch changes loudness and tone. Turn up if your "
                             "keyboard sends a narrow velocity range."),
                 4),
    ParameterSpec{paramId::actionNoise, NEEDS_TRANS("Action noise"), ParameterKind::number, 0.0f,
                  3.0f, 0.01f, Skew::given, 1.0f, 1.0f, ValueText::factor}
        .to([](PianoSettings& s, float v) noexcept { s.engine.actionNoise = v; })
        .shownIn(PanelSection::touch,
                 NEEDS_TRANS("Loudness of the mechanics: keys knocking on the keybed, keys and "
                             "hammers falling back, dampers and pedal. 0 turns them off."),
                 1),
    parameterKinds::level(paramId::trebleLevel, NEEDS_TRANS("Treble strings"), -6.0f, 12.0f, 4.0f)
        .to([](PianoSettings& s, float v) noexcept { s.engine.trebleDb = v; })
        .shownIn(PanelSection::touch,
                 NEEDS_TRANS("Level of the high strings: full effect from C6 up, fading out "
                             "towards F#4"),
                 3),
    parameterKinds::level(paramId::bassLevel, NEEDS_TRANS("Bass strings"), -12.0f, 6.0f, 0.0f)
        .to([](PianoSettings& s, float v) noexcept { s.engine.bassDb = v; })
        .shownIn(PanelSection::touch,
                 NEEDS_TRANS("Level of the low strings: full effect up to C2, fading out towards "
                             "C3"),
                 2),
    ParameterSpec{paramId::lid, NEEDS_TRANS("Lid"), ParameterKind::lidChoice, 0.0f, 2.0f, 1.0f,
                  Skew::given, 1.0f, 2.0f}
        .to([](PianoSettings& s, float v) noexcept {
          s.perspective.lidOpening = lidOpeningOfValue(v);
        })
        .shownIn(PanelSection::touch,
                 NEEDS_TRANS("Closed: darker, boxier, quieter and narrower. Half open: in between. "
                             "Open: the full sound. The switch on the instrument does the same."),
                 0),
    parameterKinds::level(paramId::eqLow, NEEDS_TRANS("Bass"), -12.0f, 12.0f, 0.0f)
        .to([](PianoSettings& s, float v) noexcept { s.output.eqLowDb = v; })
        .shownIn(PanelSection::tone, NEEDS_TRANS("Shelf below 120 Hz")),
    parameterKinds::level(paramId::eqMid, NEEDS_TRANS("Mids"), -12.0f, 12.0f, 0.0f)
        .to([](PianoSettings& s, float v) noexcept { s.output.eqMidDb = v; })
        .shownIn(PanelSection::tone, NEEDS_TRANS("Broad band around 900 Hz")),
    parameterKinds::level(paramId::eqHigh, NEEDS_TRANS("Treble"), -12.0f, 12.0f, 0.0f)
        .to([](PianoSettings& s, float v) noexcept { s.output.eqHighDb = v; })
        .shownIn(PanelSection::tone, NEEDS_TRANS("Shelf above 3.5 kHz")),
    ParameterSpec{paramId::compOn, NEEDS_TRANS("Comp"), ParameterKind::toggle}
        .to([](PianoSettings& s, float v) noexcept { s.output.compressorOn = v > 0.5f; })
        .shownIn(PanelSection::compressor,
                 NEEDS_TRANS("Evens out loud and soft after the instrument, like on a mixing "
                             "desk"))
        .captioned(NEEDS_TRANS("On")),
    parameterKinds::level(paramId::compThreshold, NEEDS_TRANS("Threshold"), -40.0f, 0.0f, -18.0f)
        .to([](PianoSettings& s, float v) noexcept { s.output.thresholdDb = v; })
        .shownIn(PanelSection::compressor,
                 NEEDS_TRANS("Level above which the compressor turns down")),
    ParameterSpec{paramId::compRatio, NEEDS_TRANS("Ratio"), ParameterKind::number, 1.0f, 10.0f,
                  0.1f, Skew::given, 0.5f, 3.0f, ValueText::ratio}
        .to([](PianoSettings& s, float v) noexcept { s.output.ratio = v; })
        .shownIn(PanelSection::compressor,
                 NEEDS_TRANS("How strongly it turns down above the threshold")),
    parameterKinds::time(paramId::compAttack, NEEDS_TRANS("Attack"), 1.0f, 100.0f, 15.0f)
        .to([](PianoSettings& s, float v) noexcept { s.output.attackMs = v; })
        .shownIn(PanelSection::compressor,
                 NEEDS_TRANS("How fast it reacts: short tames the hammer attack, long lets it "
                             "through")),
    parameterKinds::time(paramId::compRelease, NEEDS_TRANS("Release"), 20.0f, 1000.0f, 200.0f)
        .to([](PianoSettings& s, float v) noexcept { s.output.releaseMs = v; })
        .shownIn(PanelSection::compressor, NEEDS_TRANS("How fast it lets go again")),
    parameterKinds::level(paramId::compMakeup, NEEDS_TRANS("Make-up"), 0.0f, 18.0f, 0.0f)
        .to([](PianoSettings& s, float v) noexcept { s.output.makeupDb = v; })
        .shownIn(PanelSection::compressor, NEEDS_TRANS("Gain after compression")),
    parameterKinds::level(paramId::volume, NEEDS_TRANS("Volume"), -24.0f, 12.0f, 0.0f)
        .to([](PianoSettings& s, float v) noexcept { s.output.volumeDb = v; })
        .shownIn(PanelSection::output),
    ParameterSpec{paramId::concertPitch, NEEDS_TRANS("Concert pitch"), ParameterKind::number,
                  380.0f, 480.0f, 0.1f, Skew::given, 1.0f, 440.0f, ValueText::standard, Unit::hertz}
        .to([](PianoSettings& s, float v) noexcept {
          s.tuning.concertPitch = concertPitchOfValue(v);
        })
        .shownIn(PanelSection::tuning,
                 NEEDS_TRANS("The frequency of A4: 440 Hz is standard, 415 Hz baroque, 442 Hz many "
                             "orchestras")),
    ParameterSpec{paramId::temperament, NEEDS_TRANS("Temperament")}
        .choosing(kTemperamentNames)
        .to([](PianoSettings& s, float v) noexcept {
          s.tuning.temperament = temperamentOfValue(v);
        })
        .shownIn(PanelSection::tuning,
                 NEEDS_TRANS("How the twelve notes of the octave are tuned against each other; a "
                             "loaded scale takes its place")),
    ParameterSpec{paramId::temperamentKey, NEEDS_TRANS("Key")}
        .choosing(kKeyNames)
        .to([](PianoSettings& s, float v) noexcept { s.tuning.key = choiceOfValue(v, 12); })
        .shownIn(PanelSection::tuning,
                 NEEDS_TRANS("The key the temperament is built on: its purest chords lie there")),
    ParameterSpec{paramId::stretch, NEEDS_TRANS("Stretch")}
        .choosing(kStretchNames)
        .to([](PianoSettings& s, float v) noexcept {
          s.tuning.stretch = static_cast<Stretch>(choiceOfValue(v, kStretchCount));
        })
        .shownIn(PanelSection::tuning,
                 NEEDS_TRANS("Aural: the octaves widened as a piano tuner sets them by ear on "
                             "these strings, flat in the bass and sharp in the treble")),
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
  // The parameter at a position of the table (which the caller keeps in range).
  static constexpr ParameterAt of(std::size_t position) noexcept { return ParameterAt{position}; }

private:
  constexpr explicit ParameterAt(std::size_t position) noexcept : index(position) {}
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
