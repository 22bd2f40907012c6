#include "piano/processor/PianoParameters.h"

#include "piano/model/PianoModel.h"

#include <cmath>
#include <memory>

namespace norva::piano {
namespace {

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using TextFunction = std::function<juce::String(float, int)>;
using ValueFunction = std::function<float(const juce::String&)>;

juce::ParameterID idOf(const char* id) {
  return juce::ParameterID{id, 1};
}

void addFloat(Layout& layout, const char* id, const juce::String& name,
              juce::NormalisableRange<float> range, float defaultValue,
              FloatAttributes attributes = {}) {
  layout.add(
      std::make_unique<juce::AudioParameterFloat>(idOf(id), name, range, defaultValue, attributes));
}

// A continuous factor with 1.0 (the neutral setting) at the middle of the travel.
void factorParameter(Layout& layout, const char* id, const juce::String& name, float minimum,
                     float maximum) {
  addFloat(layout, id, name, {minimum, maximum, 0.0f, factorSkew(minimum, maximum)}, 1.0f,
           FloatAttributes().withStringFromValueFunction(TextFunction(asFactor)));
}

// A continuous 0..1 amount shown in percent.
void amountParameter(Layout& layout, const char* id, const juce::String& name, float defaultValue) {
  addFloat(layout, id, name, {0.0f, 1.0f, 0.0f, 1.0f}, defaultValue,
           FloatAttributes()
               .withStringFromValueFunction(TextFunction(asPercent))
               .withValueFromStringFunction(ValueFunction(fromPercent)));
}

// A level in dB on a 0.1 dB grid.
void levelParameter(Layout& layout, const char* id, const juce::String& name, float minimum,
                    float maximum, float defaultValue) {
  addFloat(layout, id, name, {minimum, maximum, 0.1f, 1.0f}, defaultValue,
           FloatAttributes().withLabel("dB"));
}

// A time in ms, continuous, with the geometric mean at the middle of the travel.
void timeParameter(Layout& layout, const char* id, const juce::String& name, float minimum,
                   float maximum, float defaultValue) {
  addFloat(layout, id, name, {minimum, maximum, 0.0f, geometricSkew(minimum, maximum)},
           defaultValue,
           FloatAttributes().withLabel("ms").withStringFromValueFunction(TextFunction(timeText)));
}

} // namespace

float factorSkew(float minimum, float maximum) {
  return std::log(0.5f) / std::log((1.0f - minimum) / (maximum - minimum));
}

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
  return juce::String(juce::roundToInt(value));
}

float fromPercent(const juce::String& text) {
  return text.getFloatValue() / 100.0f;
}

float fromHardness(const juce::String& text) {
  // The lowest setting for a factor of 0 or less, which no exponent reaches.
  const double factor = text.getDoubleValue();
  if (!(factor > 0.0))
    return -1.0f;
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
  return typed.getIntValue() != 0;
}

Layout createParameterLayout() {
  Layout layout;

  juce::StringArray models;
  for (int kind = 0; kind < kModelCount; ++kind)
    models.add(scaleDesign(static_cast<ModelKind>(kind)).name);
  layout.add(std::make_unique<juce::AudioParameterChoice>(idOf(paramId::model),
                                                          juce::translate("Model"), models, 0));

  addFloat(layout, paramId::hardness, juce::translate("Hammer hardness"), {-1.0f, 1.0f, 0.0f, 1.0f},
           0.0f,
           FloatAttributes()
               .withStringFromValueFunction(TextFunction(hardnessText))
               .withValueFromStringFunction(ValueFunction(fromHardness)));
  factorParameter(layout, paramId::hammerWidth, juce::translate("Hammer width"), 0.5f, 2.0f);
  factorParameter(layout, paramId::velocityCurve, juce::translate("Velocity curve"), 0.5f, 2.0f);
  addFloat(layout, paramId::unison, juce::translate("Unison detune"), {0.0f, 4.0f, 0.01f, 1.0f},
           0.2f, FloatAttributes().withLabel(juce::translate("cents")));
  factorParameter(layout, paramId::inharmonicity, juce::translate("Inharmonicity"), 0.25f, 2.0f);
  factorParameter(layout, paramId::sustain, juce::translate("Sustain"), 0.5f, 2.0f);
  factorParameter(layout, paramId::trebleDamping, juce::translate("Treble damping"), 0.25f, 4.0f);
  amountParameter(layout, paramId::warmth, juce::translate("Warmth"), 0.5f);
  amountParameter(layout, paramId::soundboard, juce::translate("Soundboard"), 1.0f);
  amountParameter(layout, paramId::micPosition, juce::translate("Microphone position"), 0.5f);
  amountParameter(layout, paramId::micDistance, juce::translate("Microphone distance"), 0.35f);
  amountParameter(layout, paramId::width, juce::translate("Stereo width"), 0.7f);
  amountParameter(layout, paramId::roomSize, juce::translate("Room size"), 0.4f);
  amountParameter(layout, paramId::roomAmount, juce::translate("Room amount"), 0.25f);
  layout.add(std::make_unique<juce::AudioParameterInt>(
      idOf(paramId::transpose), juce::translate("Transpose"), -24, 24, 0,
      juce::AudioParameterIntAttributes().withLabel(juce::translate("semitones"))));
  addFloat(layout, paramId::dynamics, juce::translate("Touch dynamics"), {0.5f, 2.5f, 0.01f, 1.0f},
           1.4f, FloatAttributes().withStringFromValueFunction(TextFunction(asFactor)));
  addFloat(layout, paramId::actionNoise, juce::translate("Action noise"), {0.0f, 3.0f, 0.01f, 1.0f},
           1.0f, FloatAttributes().withStringFromValueFunction(TextFunction(asFactor)));
  addFloat(layout, paramId::trebleLevel, juce::translate("Treble strings"),
           {-6.0f, 12.0f, 0.1f, 1.0f}, 4.0f, FloatAttributes().withLabel("dB"));
  addFloat(layout, paramId::bassLevel, juce::translate("Bass strings"), {-12.0f, 6.0f, 0.1f, 1.0f},
           0.0f, FloatAttributes().withLabel("dB"));

  // Choice texts are stored in English; the editor translates them for display.
  const juce::StringArray lids{NEEDS_TRANS("Closed"), NEEDS_TRANS("Half open"),
                               NEEDS_TRANS("Open")};
  layout.add(std::make_unique<juce::AudioParameterChoice>(idOf(paramId::lid),
                                                          juce::translate("Lid"), lids, 2));

  levelParameter(layout, paramId::eqLow, juce::translate("Bass"), -12.0f, 12.0f, 0.0f);
  levelParameter(layout, paramId::eqMid, juce::translate("Mids"), -12.0f, 12.0f, 0.0f);
  levelParameter(layout, paramId::eqHigh, juce::translate("Treble"), -12.0f, 12.0f, 0.0f);
  layout.add(std::make_unique<juce::AudioParameterBool>(
      idOf(paramId::compOn), juce::translate("Comp"), false,
      juce::AudioParameterBoolAttributes().withValueFromStringFunction(switchFromText)));
  levelParameter(layout, paramId::compThreshold, juce::translate("Threshold"), -40.0f, 0.0f,
                 -18.0f);
  addFloat(layout, paramId::compRatio, juce::translate("Ratio"), {1.0f, 10.0f, 0.1f, 0.5f}, 3.0f,
           FloatAttributes().withStringFromValueFunction(TextFunction(ratioText)));
  timeParameter(layout, paramId::compAttack, juce::translate("Attack"), 1.0f, 100.0f, 15.0f);
  timeParameter(layout, paramId::compRelease, juce::translate("Release"), 20.0f, 1000.0f, 200.0f);
  levelParameter(layout, paramId::compMakeup, juce::translate("Make-up"), 0.0f, 18.0f, 0.0f);
  addFloat(layout, paramId::volume, juce::translate("Volume"), {-24.0f, 12.0f, 0.1f, 1.0f}, 0.0f,
           FloatAttributes().withLabel("dB"));
  return layout;
}

} // namespace norva::piano
