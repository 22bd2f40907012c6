/*
 * Turns each row of kParameterTable into a framework parameter, in the table's order. The row's
 * kind picks the parameter class, its skew rule picks the range's skew, and its text and unit pick
 * the value texts and the label. The free functions below are the value-text and skew helpers the
 * rows name; they hold no state.
 */
#include "piano/processor/PianoParameters.h"

#include "piano/model/ModelRegistry.h"

#include <cmath>
#include <memory>

namespace norva::piano {
namespace {

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using TextFunction = std::function<juce::String(float, int)>;
using ValueFunction = std::function<float(const juce::String&)>;

// Every id carries version hint 1.
juce::ParameterID idOf(const char* id) {
  return juce::ParameterID{id, 1};
}

// A null function leaves the framework's default text in place; the attributes below only take
// non-null ones.
TextFunction textFunction(ValueText text) {
  switch (text) {
  case ValueText::factor:
    return asFactor;
  case ValueText::percent:
    return asPercent;
  case ValueText::hardness:
    return hardnessText;
  case ValueText::ratio:
    return ratioText;
  case ValueText::time:
    return timeText;
  case ValueText::standard:
  default:
    return nullptr;
  }
}

// Only percent and hardness read their text back; the other texts are parsed by the framework.
ValueFunction valueFunction(ValueText text) {
  switch (text) {
  case ValueText::percent:
    return fromPercent;
  case ValueText::hardness:
    return fromHardness;
  default:
    return nullptr;
  }
}

// The unit label: "dB" and "ms" stay as they are, words are translated.
juce::String unitLabel(Unit unit) {
  switch (unit) {
  case Unit::decibels:
    return "dB";
  case Unit::millis:
    return "ms";
  case Unit::cents:
    return juce::translate("cents");
  case Unit::semitones:
    return juce::translate("semitones");
  case Unit::hertz:
    return "Hz";
  case Unit::none:
  default:
    return {};
  }
}

float skewOf(const ParameterSpec& spec) {
  switch (spec.skewRule) {
  case Skew::oneAtMiddle:
    return factorSkew(spec.minimum, spec.maximum);
  case Skew::geometric:
    return geometricSkew(spec.minimum, spec.maximum);
  case Skew::given:
  default:
    return spec.skew;
  }
}

// A choice's default is its index, truncated to int. Model names follow kModels' order, so that
// order decides what each stored index means.
std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParameterSpec& spec) {
  const juce::String name = juce::translate(spec.name);
  const juce::String label = unitLabel(spec.unit);
  switch (spec.kind) {
  case ParameterKind::modelChoice: {
    juce::StringArray models;
    for (const ModelEntry& model : kModels)
      models.add(model.design.name);
    return std::make_unique<juce::AudioParameterChoice>(idOf(spec.id), name, models,
                                                        static_cast<int>(spec.defaultValue));
  }
  case ParameterKind::lidChoice: {
    // Choice texts are stored in English; the editor translates them for display.
    const juce::StringArray lids{NEEDS_TRANS("Closed"), NEEDS_TRANS("Half open"),
                                 NEEDS_TRANS("Open")};
    return std::make_unique<juce::AudioParameterChoice>(idOf(spec.id), name, lids,
                                                        static_cast<int>(spec.defaultValue));
  }
  case ParameterKind::textChoice: {
    // Stored in English like the lid's; the editor translates them for display.
    juce::StringArray texts;
    for (const char* text : spec.choices)
      texts.add(text);
    return std::make_unique<juce::AudioParameterChoice>(idOf(spec.id), name, texts,
                                                        static_cast<int>(spec.defaultValue));
  }
  case ParameterKind::integer:
    return std::make_unique<juce::AudioParameterInt>(
        idOf(spec.id), name, static_cast<int>(spec.minimum), static_cast<int>(spec.maximum),
        static_cast<int>(spec.defaultValue), juce::AudioParameterIntAttributes().withLabel(label));
  // A toggle is on by default only when its default is above 0.5.
  case ParameterKind::toggle:
    return std::make_unique<juce::AudioParameterBool>(
        idOf(spec.id), name, spec.defaultValue > 0.5f,
        juce::AudioParameterBoolAttributes().withValueFromStringFunction(switchFromText));
  case ParameterKind::number:
  default: {
    FloatAttributes attributes;
    // A parameter without a unit gets no label.
    if (spec.unit != Unit::none)
      attributes = attributes.withLabel(label);
    if (const TextFunction text = textFunction(spec.text))
      attributes = attributes.withStringFromValueFunction(text);
    if (const ValueFunction value = valueFunction(spec.text))
      attributes = attributes.withValueFromStringFunction(value);
    return std::make_unique<juce::AudioParameterFloat>(
        idOf(spec.id), name,
        juce::NormalisableRange<float>{spec.minimum, spec.maximum, spec.step, skewOf(spec)},
        spec.defaultValue, attributes);
  }
  }
}

} // namespace

// The range maps a plain value to ((v - min) / (max - min))^skew, so putting 1 at 0.5 gives this
// skew. For 0.5..2: ln 0.5 / ln(1/3) ≈ 0.631. It only gives a middle of 1 when min < 1 < max.
float factorSkew(float minimum, float maximum) {
  return std::log(0.5f) / std::log((1.0f - minimum) / (maximum - minimum));
}

// Same rule with sqrt(min * max) in place of 1: for 1..100 ms, 10 lands at the middle with skew ln
// 0.5 / ln(9/99) ≈ 0.289.
float geometricSkew(float minimum, float maximum) {
  return std::log(0.5f) / std::log((std::sqrt(minimum * maximum) - minimum) / (maximum - minimum));
}

juce::String asFactor(float value, int) {
  return juce::String(value, 2) + "x";
}

juce::String asPercent(float value, int) {
  // rint rounds halves to even in the default rounding mode.
  return juce::String(static_cast<long long>(std::rint(value * 100.0f))) + " %";
}

// The exponent range -1..1 shows as 0.25x..4.00x.
juce::String hardnessText(float value, int) {
  return juce::String(std::pow(4.0, static_cast<double>(value)), 2) + "x";
}

juce::String ratioText(float value, int) {
  return juce::String(value, 1) + ":1";
}

juce::String timeText(float value, int) {
  // Tenths of a millisecond matter for short times only.
  if (value < 100.0f)
    return juce::String(value, 1);
  // From 100 on the text is whole milliseconds: 200 gives "200", while 15 gives "15.0".
  return juce::String(juce::roundToInt(value));
}

float fromPercent(const juce::String& text) {
  return text.getFloatValue() / 100.0f;
}

float fromHardness(const juce::String& text) {
  // The lowest setting for a factor of 0 or less, which no exponent reaches.
  const double factor = text.getDoubleValue();
  // The negated test also sends a NaN to the lowest setting.
  if (!(factor > 0.0))
    return -1.0f;
  // The base-4 logarithm undoes hardnessText: 4.00x gives 1 and 0.25x gives -1.
  return static_cast<float>(std::log(factor) / std::log(4.0));
}

bool switchFromText(const juce::String& text) {
  // The switch shows "On" and "Off" in the language active when it is shown.
  const auto typed = text.trim();
  for (const char* word : {"on", "yes", "true"})
    if (typed.equalsIgnoreCase(word))
      return true;
  for (const char* word : {"off", "no", "false"})
    if (typed.equalsIgnoreCase(word))
      return false;
  if (typed.equalsIgnoreCase(juce::translate("On")))
    return true;
  if (typed.equalsIgnoreCase(juce::translate("Off")))
    return false;
  // Falls back to a number: "2" gives true, while text that is no number gives 0 and so false.
  return typed.getIntValue() != 0;
}

Layout createParameterLayout() {
  // The layout keeps the table's order, and names are translated with whatever mappings are
  // installed when this runs.
  Layout layout;
  for (const ParameterSpec& spec : kParameterTable)
    layout.add(makeParameter(spec));
  return layout;
}

} // namespace norva::piano
