/*
 * Checks the parameter layout that createParameterLayout builds and the table behind it: ids in
 * layout order, names, defaults, ranges and skews, the texts values are shown as and how typed
 * text parses back in English and German, the choice lists, and how each row of kParameterTable
 * binds into PianoSettings. Most tests wrap the layout in a TreeProcessor and fetch parameters by
 * id through the parameter helper. The German tests apply translation tables through Translator
 * and clear the localised mappings on exit so that later tests read English again. The last two
 * tests go through a full PianoProcessor and through the model registry with its embedded board
 * documents.
 */
#include "piano/processor/PianoParameters.h"
#include "foundation/i18n/FoundationTranslations.h"
#include "foundation/i18n/Translator.h"
#include "piano/documents/BoardDocuments.h"
#include "piano/model/ModelRegistry.h"
#include "piano/model/PianoModel.h"
#include "piano/processor/PianoProcessor.h"
#include "tests/foundation/TestSupport.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <NorvaCorvelContent.h>
#include <NorvaCorvelTranslations.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>
#include <vector>

namespace norva::piano {
namespace {

using ::norva::testing::TreeProcessor;

// Looks a parameter up in the tree by id and records a failure naming the id when the tree has
// none.
juce::RangedAudioParameter& parameter(TreeProcessor& processor, const char* id) {
  auto* p = processor.tree.getParameter(id);
  EXPECT_NE(p, nullptr) << id;
  return *p;
}

// The framework's own tables plus the product's German text, read from the embedded resource
// together with its byte size.
foundation::i18n::TranslationTables germanTables() {
  auto tables = foundation::i18n::foundationTranslations();
  int size = 0;
  const char* data = NorvaCorvelTranslations::getNamedResource("de_txt", size);
  tables.push_back({foundation::i18n::Language::german, size, data});
  return tables;
}

// Walks the parameters in index order against paramId::all and a table of names and plain
// defaults; each default is checked twice, once as the parameter's normalised default mapped back
// into its range and once as the value the tree holds.
TEST(PianoParameters, ParametersInLayoutOrderWithTheirNamesAndDefaults) {
  TreeProcessor processor(createParameterLayout());
  const auto& parameters = processor.getParameters();
  ASSERT_EQ(parameters.size(), kParameterCount);

  const struct {
    const char* name;
    float defaultValue;
  } expected[] = {
      {"Model", 0.0f},
      {"Hammer hardness", 0.0f},
      {"Hammer width", 1.0f},
      {"Velocity curve", 1.0f},
      {"Unison detune", 0.2f},
      {"Inharmonicity", 1.0f},
      {"Sustain", 1.0f},
      {"Treble damping", 1.0f},
      {"Warmth", 0.5f},
      {"Soundboard", 1.0f},
      {"Microphone position", 0.5f},
      {"Microphone distance", 0.35f},
      {"Stereo width", 0.7f},
      {"Room size", 0.4f},
      {"Room amount", 0.25f},
      {"Transpose", 0.0f},
      {"Touch dynamics", 1.4f},
      {"Action noise", 1.0f},
      {"Treble strings", 4.0f},
      {"Bass strings", 0.0f},
      {"Lid", 2.0f},
      {"Bass", 0.0f},
      {"Mids", 0.0f},
      {"Treble", 0.0f},
      {"Comp", 0.0f},
      {"Threshold", -18.0f},
      {"Ratio", 3.0f},
      {"Attack", 15.0f},
      {"Release", 200.0f},
      {"Make-up", 0.0f},
      {"Volume", 0.0f},
      {"Concert pitch", 440.0f},
      {"Temperament", 0.0f},
      {"Key", 0.0f},
      {"Stretch", 0.0f},
  };
  for (int i = 0; i < kParameterCount; ++i) {
    auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameters[i]);
    ASSERT_NE(ranged, nullptr);
    const auto index = static_cast<size_t>(i);
    SCOPED_TRACE(paramId::all[index]);
    EXPECT_EQ(ranged->paramID, paramId::all[index]);
    EXPECT_EQ(ranged->getVersionHint(), 1);
    EXPECT_EQ(ranged->getName(100), expected[index].name);
    // The normalised default passes through the range's mapping, so an exact comparison would fail
    // on float rounding; 1e-5 absorbs it.
    EXPECT_NEAR(ranged->convertFrom0to1(ranged->getDefaultValue()), expected[index].defaultValue,
                1e-5);
    EXPECT_FLOAT_EQ(processor.value(paramId::all[index]), expected[index].defaultValue);
    EXPECT_TRUE(ranged->isAutomatable());
    EXPECT_FALSE(ranged->isMetaParameter());
    EXPECT_FALSE(ranged->isOrientationInverted());
    EXPECT_EQ(ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
  }
}

TEST(PianoParameters, RangesStepsAndSkews) {
  TreeProcessor processor(createParameterLayout());
  const struct {
    const char* id;
    float start, end, interval, skew;
  } expected[] = {
      {paramId::hardness, -1, 1, 0, 1},
      {paramId::hammerWidth, 0.5f, 2, 0, 0.63093f},
      {paramId::velocityCurve, 0.5f, 2, 0, 0.63093f},
      {paramId::unison, 0, 4, 0.01f, 1},
      {paramId::inharmonicity, 0.25f, 2, 0, 0.81807f},
      {paramId::sustain, 0.5f, 2, 0, 0.63093f},
      {paramId::trebleDamping, 0.25f, 4, 0, 0.43068f},
      {paramId::warmth, 0, 1, 0, 1},
      {paramId::roomAmount, 0, 1, 0, 1},
      {paramId::dynamics, 0.5f, 2.5f, 0.01f, 1},
      {paramId::actionNoise, 0, 3, 0.01f, 1},
      {paramId::trebleLevel, -6, 12, 0.1f, 1},
      {paramId::bassLevel, -12, 6, 0.1f, 1},
      {paramId::eqLow, -12, 12, 0.1f, 1},
      {paramId::compThreshold, -40, 0, 0.1f, 1},
      {paramId::compRatio, 1, 10, 0.1f, 0.5f},
      {paramId::compAttack, 1, 100, 0, 0.28906f},
      {paramId::compRelease, 20, 1000, 0, 0.33192f},
      {paramId::compMakeup, 0, 18, 0.1f, 1},
      {paramId::volume, -24, 12, 0.1f, 1},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.id);
    const auto& range = parameter(processor, e.id).getNormalisableRange();
    EXPECT_FLOAT_EQ(range.start, e.start);
    EXPECT_FLOAT_EQ(range.end, e.end);
    EXPECT_FLOAT_EQ(range.interval, e.interval);
    // The expected skews are rounded to five digits, hence a tolerance instead of an exact match.
    EXPECT_NEAR(range.skew, e.skew, 5e-6);
  }
  const auto& transpose = parameter(processor, paramId::transpose).getNormalisableRange();
  EXPECT_FLOAT_EQ(transpose.start, -24.0f);
  EXPECT_FLOAT_EQ(transpose.end, 24.0f);
}

// These values follow from the skews above: compressor attack 1..100 at p = 0.5 gives 1 + 99 *
// 0.5^(1/0.28906), about 10, and release 20..1000 gives about 141.42, the geometric middle sqrt(20
// * 1000).
TEST(PianoParameters, MidTravelLandsOnTheNeutralOrGeometricMiddle) {
  TreeProcessor processor(createParameterLayout());
  for (const char* id : {paramId::hammerWidth, paramId::sustain, paramId::velocityCurve,
                         paramId::inharmonicity, paramId::trebleDamping})
    EXPECT_NEAR(parameter(processor, id).convertFrom0to1(0.5f), 1.0f, 1e-5) << id;
  EXPECT_NEAR(parameter(processor, paramId::compAttack).convertFrom0to1(0.5f), 10.0f, 1e-4);
  EXPECT_NEAR(parameter(processor, paramId::compRelease).convertFrom0to1(0.5f), 141.42f, 0.01f);
}

TEST(PianoParameters, ValueTextsAndUnitLabels) {
  TreeProcessor processor(createParameterLayout());
  // Maps a plain value to its normalised position and returns the text a host would show for that
  // position.
  const auto text = [&](const char* id, float plain) {
    auto& p = parameter(processor, id);
    return p.getText(p.convertTo0to1(plain), 0);
  };
  // Hardness is shown as a factor of 4 raised to the plain value: 0.5 shows 2.00x, -0.5 shows
  // 0.50x and 1 shows 4.00x.
  const struct {
    const char* id;
    float plain;
    const char* text;
    const char* label;
  } expected[] = {
      {paramId::hardness, 0.5f, "2.00x", ""},
      {paramId::hardness, -0.5f, "0.50x", ""},
      {paramId::hardness, 0.0f, "1.00x", ""},
      {paramId::hardness, 1.0f, "4.00x", ""},
      {paramId::hammerWidth, 1.0f, "1.00x", ""},
      {paramId::micDistance, 0.35f, "35 %", ""},
      {paramId::warmth, 0.125f, "12 %", ""}, // halves round to even
      {paramId::warmth, 0.375f, "38 %", ""},
      {paramId::compRatio, 4.5f, "4.5:1", ""},
      {paramId::transpose, -3.0f, "-3", "semitones"},
      {paramId::transpose, 5.0f, "5", "semitones"},
      {paramId::unison, 0.2f, "0.20", "cents"},
      {paramId::dynamics, 1.4f, "1.40x", ""},
      {paramId::actionNoise, 0.0f, "0.00x", ""},
      {paramId::trebleLevel, 4.0f, "4.0", "dB"},
      {paramId::volume, -6.5f, "-6.5", "dB"},
      {paramId::compThreshold, -18.0f, "-18.0", "dB"},
      {paramId::model, 2.0f, "Concert grand", ""},
      {paramId::lid, 1.0f, "Half open", ""},
      {paramId::compOn, 1.0f, "On", ""},
      {paramId::compOn, 0.0f, "Off", ""},
      {paramId::compAttack, 15.0f, "15.0", "ms"},
      {paramId::compAttack, 1.0f, "1.0", "ms"},
      {paramId::compRelease, 200.0f, "200", "ms"},
      {paramId::compRelease, 1000.0f, "1000", "ms"},
  };
  // Each row checks both the value text and the unit label, which hosts show separately; an empty
  // label means the unit is part of the text, as with percent and factors.
  for (const auto& e : expected) {
    SCOPED_TRACE(juce::String(e.id) + " " + juce::String(e.plain));
    EXPECT_EQ(text(e.id, e.plain), e.text);
    EXPECT_EQ(parameter(processor, e.id).getLabel(), e.label);
  }
  // Mid travel of the times: 10 ms and about 141.4 ms, shown without the float's noise.
  EXPECT_EQ(parameter(processor, paramId::compAttack).getText(0.5f, 0), "10.0");
  // Release at mid travel is about 141.42 ms and shows as 141 with no decimals, while attack keeps
  // one decimal.
  EXPECT_EQ(parameter(processor, paramId::compRelease).getText(0.5f, 0), "141");
}

// What a value box shows, typed back in, gives the value it showed: every parameter, across
// its travel, with and without the unit the box adds, in English and in German.
TEST(PianoParameters, ShownTextsTypeBackToTheSameValue) {
  // Clears the localised mappings however the test ends, so the German mappings applied below do
  // not reach later tests.
  struct Restore {
    ~Restore() { juce::LocalisedStrings::setCurrentMappings(nullptr); }
  } restore;
  TreeProcessor processor(createParameterLayout());
  // The English pass runs first, before any translation is applied.
  for (bool german : {false, true}) {
    SCOPED_TRACE(german ? "German" : "English");
    if (german)
      foundation::i18n::Translator::apply(foundation::i18n::Language::german, germanTables());
    for (auto* each : processor.getParameters()) {
      auto& p = *dynamic_cast<juce::RangedAudioParameter*>(each);
      // Both ends, the middle and uneven points in between.
      for (float normalised : {0.0f, 0.1f, 0.25f, 0.37f, 0.5f, 0.63f, 0.9f, 1.0f}) {
        const auto shown = p.getText(normalised, 0);
        SCOPED_TRACE(p.getParameterID() + " " + shown);
        // Reading a shown text back and showing it again must give the same text; comparing texts
        // instead of values tolerates rounding that the display hides.
        EXPECT_EQ(p.getText(p.getValueForText(shown), 0), shown);
        if (p.getLabel().isNotEmpty()) {
          // The same check with the unit label appended after a space, as a user might type it
          // into the value box.
          EXPECT_EQ(p.getText(p.getValueForText(shown + " " + p.getLabel()), 0), shown);
        }
      }
    }
  }
  // The switch in German shows "Ein" and "Aus".
  EXPECT_EQ(parameter(processor, paramId::compOn).getText(1.0f, 0), "Ein");
}

// Typed texts in the form the values are shown, and bare numbers in the shown unit.
TEST(PianoParameters, TypedTextsInTheShownUnits) {
  // Values outside the range clamp to its ends: 250 % of warmth gives 1 and -5 % gives 0; for
  // hardness, 0.25x gives -1 because 4^-1 = 0.25, 100x clamps to 1, and both 0 and -3x give -1. A
  // bare number is read in the shown unit, so 1 on hardness is the factor 1, plain 0.
  TreeProcessor processor(createParameterLayout());
  const struct {
    const char* id;
    const char* typed;
    float plain;
  } cases[] = {
      {paramId::micDistance, "35 %", 0.35f}, {paramId::micDistance, "35", 0.35f},
      {paramId::warmth, "100%", 1.0f},       {paramId::warmth, "250 %", 1.0f},
      {paramId::warmth, "-5 %", 0.0f},       {paramId::hardness, "2.00x", 0.5f},
      {paramId::hardness, "0.25x", -1.0f},   {paramId::hardness, "1", 0.0f},
      {paramId::hardness, "0", -1.0f},       {paramId::hardness, "-3x", -1.0f},
      {paramId::hardness, "100x", 1.0f},     {paramId::hammerWidth, "1.50x", 1.5f},
      {paramId::compRatio, "4.5:1", 4.5f},   {paramId::compAttack, "15.0 ms", 15.0f},
      {paramId::compRelease, "250", 250.0f}, {paramId::volume, "-6.5 dB", -6.5f},
      {paramId::lid, "Half open", 1.0f},     {paramId::compOn, "On", 1.0f},
      {paramId::compOn, "off", 0.0f},        {paramId::compOn, "1", 1.0f},
      {paramId::transpose, "-3", -3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(juce::String(c.id) + " \"" + c.typed + "\"");
    auto& p = parameter(processor, c.id);
    // Compared in plain units, after the parsed normalised value is mapped back through the range.
    EXPECT_NEAR(p.convertFrom0to1(p.getValueForText(c.typed)), c.plain, 1e-4f);
  }
}

// Text typed into a host's or the generic editor's field reads back as the value it shows:
// the framework's default reading took "35 %" for 35 (the whole range) and "2.00x" for the
// exponent 2.
TEST(PianoParameters, ShownTextsReadBackAsTheirValues) {
  // Each case reads a shown text and compares in plain units; for example, 0.50x on hardness gives
  // -0.5 because 4^-0.5 = 0.5.
  TreeProcessor processor(createParameterLayout());
  const struct {
    const char* id;
    const char* text;
    float plain;
  } cases[] = {
      {paramId::micDistance, "35 %", 0.35f}, {paramId::warmth, "100 %", 1.0f},
      {paramId::roomAmount, "0%", 0.0f},     {paramId::hardness, "2.00x", 0.5f},
      {paramId::hardness, "0.50x", -0.5f},   {paramId::hardness, "4.00x", 1.0f},
      {paramId::hardness, "0x", -1.0f},      {paramId::hardness, "-3x", -1.0f},
      {paramId::sustain, "1.50x", 1.5f},     {paramId::compRatio, "4.5:1", 4.5f},
      {paramId::volume, "-6 dB", -6.0f},     {paramId::transpose, "-3", -3.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(juce::String(c.id) + " '" + c.text + "'");
    auto& p = parameter(processor, c.id);
    EXPECT_NEAR(p.convertFrom0to1(p.getValueForText(c.text)), c.plain, 1e-4f);
  }
  // Every shown text of a percent or hardness value reads back to the value shown.
  for (const char* id : {paramId::micDistance, paramId::hardness}) {
    auto& p = parameter(processor, id);
    // Steps of 0.125 are exact in float, so the loop visits nine positions from 0 to 1 inclusive.
    for (float normalised = 0.0f; normalised <= 1.0f; normalised += 0.125f) {
      const auto shown = p.getText(normalised, 0);
      EXPECT_EQ(p.getText(p.getValueForText(shown), 0), shown) << id;
    }
  }
}

// The model choices must be the model names in ModelKind order as scaleDesign gives them, the lid
// must offer the three positions, the compressor switch must be a bool parameter and transposition
// an int parameter.
TEST(PianoParameters, ChoicesAreTheModelNamesAndTheLidPositions) {
  TreeProcessor processor(createParameterLayout());
  auto* model = dynamic_cast<juce::AudioParameterChoice*>(&parameter(processor, paramId::model));
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->choices.size(), kModelCount);
  for (int kind = 0; kind < kModelCount; ++kind)
    EXPECT_EQ(model->choices[kind], scaleDesign(static_cast<ModelKind>(kind)).name);
  auto* lid = dynamic_cast<juce::AudioParameterChoice*>(&parameter(processor, paramId::lid));
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(lid->choices, (juce::StringArray{"Closed", "Half open", "Open"}));
  EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(&parameter(processor, paramId::compOn)),
            nullptr);
  EXPECT_NE(dynamic_cast<juce::AudioParameterInt*>(&parameter(processor, paramId::transpose)),
            nullptr);
}

// Builds the layout while the German mappings are set, then clears the mappings before checking:
// names and labels keep the German they had at construction, while the model choices stay English.
TEST(PianoParameters, GermanLayoutHasGermanNamesAndEnglishChoices) {
  struct Restore {
    ~Restore() { juce::LocalisedStrings::setCurrentMappings(nullptr); }
  } restore;
  foundation::i18n::Translator::apply(foundation::i18n::Language::german, germanTables());
  TreeProcessor processor(createParameterLayout());
  // Cleared before the checks, so a name that was translated on each call would read English and
  // fail.
  juce::LocalisedStrings::setCurrentMappings(nullptr);

  EXPECT_EQ(parameter(processor, paramId::hardness).getName(100),
            juce::String::fromUTF8("Hammerh\xc3\xa4rte"));
  EXPECT_EQ(parameter(processor, paramId::model).getName(100), "Modell");
  EXPECT_EQ(parameter(processor, paramId::transpose).getLabel(),
            juce::String::fromUTF8("Halbt\xc3\xb6ne"));
  EXPECT_EQ(parameter(processor, paramId::unison).getLabel(), "Cent");
  EXPECT_EQ(parameter(processor, paramId::volume).getLabel(), "dB");
  auto* model = dynamic_cast<juce::AudioParameterChoice*>(&parameter(processor, paramId::model));
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->choices[0], "Small grand");
}

// Every value a PianoSettings holds, in one list (a binding that writes nothing leaves it alike).
std::vector<double> fieldsOf(const PianoSettings& s) {
  // Lists the fields in one fixed order so that two settings compare element by element through
  // vector equality; enums are cast to double and the compressor switch becomes 1 or 0.
  const Voicing& v = s.voicing;
  const EngineSettings& e = s.engine;
  const Perspective& p = s.perspective;
  const OutputSettings& o = s.output;
  return {static_cast<double>(s.model),
          v.hardness,
          v.hammerWidth,
          v.unison,
          v.inharmonicity,
          v.sustain,
          v.trebleDamping,
          v.coupling,
          e.velocityCurve,
          e.width,
          e.position,
          e.distance,
          e.warmth,
          e.bassDb,
          e.trebleDb,
          e.dynamics,
          e.actionNoise,
          p.soundboardAmount,
          p.micDistance,
          p.width,
          p.roomAmount,
          p.lidOpening,
          o.eqLowDb,
          o.eqMidDb,
          o.eqHighDb,
          o.compressorOn ? 1.0 : 0.0,
          o.thresholdDb,
          o.ratio,
          o.attackMs,
          o.releaseMs,
          o.makeupDb,
          o.volumeDb,
          s.tuning.concertPitch,
          static_cast<double>(s.tuning.temperament),
          static_cast<double>(s.tuning.key),
          static_cast<double>(s.tuning.stretch)};
}

// For each row, binding the minimum and the maximum into two fresh settings must change at least
// one field, so a binding that writes nothing, or writes the same for both ends, fails.
TEST(PianoParameters, EveryRowSaysWhereItsValueGoesAndTheProcessorTakesItThere) {
  // Only the transposition (read by every note) and the room size (read by the response
  // synthesis on the message thread) are read where they are used.
  for (const ParameterSpec& spec : kParameterTable) {
    SCOPED_TRACE(spec.id);
    const std::string_view id = spec.id;
    if (spec.bind == nullptr) {
      EXPECT_TRUE(id == paramId::transpose || id == paramId::roomSize);
      continue;
    }
    // Both ends of the range land somewhere different.
    PianoSettings low, high;
    spec.bind(low, spec.minimum);
    spec.bind(high, spec.maximum);
    EXPECT_NE(fieldsOf(low), fieldsOf(high));
  }

  // The processor gathers every row: all parameters away from their defaults at once arrive
  // exactly as their bindings put them.
  PianoProcessor processor;
  PianoSettings expected;
  for (const ParameterSpec& spec : kParameterTable) {
    // Picks a value away from each default: the maximum, or the minimum when the default already
    // sits at the maximum, so that every parameter moves.
    const float value = spec.defaultValue == spec.maximum ? spec.minimum : spec.maximum;
    testing::setParameter(processor, spec.id, value);
    // Rows without a binding are still set on the processor but leave expected untouched.
    if (spec.bind != nullptr)
      spec.bind(expected, value);
  }
  // Gathers all parameter values into the settings in one call; the engine must then also run the
  // model that the model row bound.
  processor.applyParameters();
  EXPECT_EQ(fieldsOf(processor.getSettings()), fieldsOf(expected));
  EXPECT_EQ(processor.getEngine().getModel(), expected.model);
}

// Each registry entry's kind indexes the model choice, its board document is embedded under the
// name boardResourceName gives and names the entry's identifier, and the board set built from the
// embedded documents agrees with the design on whether the model is upright.
TEST(PianoParameters, EveryModelOfTheRegistryIsAChoiceWithItsBoard) {
  TreeProcessor processor(createParameterLayout());
  auto* model = dynamic_cast<juce::AudioParameterChoice*>(&parameter(processor, paramId::model));
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(static_cast<std::size_t>(model->choices.size()), kModels.size());
  const BoardSet boards = embeddedBoards();
  for (const ModelEntry& entry : kModels) {
    SCOPED_TRACE(entry.stem);
    EXPECT_EQ(model->choices[static_cast<int>(entry.kind)], entry.design.name);
    int size = 0;
    const char* document =
        NorvaCorvelContent::getNamedResource(boardResourceName(entry).c_str(), size);
    ASSERT_NE(document, nullptr);
    // This is a plain text search, so it depends on the document spelling the id field as "id":
    // with one space before the value.
    EXPECT_TRUE(juce::String(document, static_cast<std::size_t>(size))
                    .contains("\"id\": \"" + juce::String(entry.identifier) + "\""));
    // The board set is indexed by model kind.
    EXPECT_EQ(boards[entry.kind].upright, entry.design.upright);
  }
}

} // namespace
} // namespace norva::piano
