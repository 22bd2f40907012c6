// The piano's control panel as data: what the panel view builds for the piano editor.
#include "piano/board/BoardData.h"
#include "piano/processor/PianoParameters.h"
#include "piano/processor/PianoProcessor.h"
#include "piano/ui/InstrumentView.h"

#include <initializer_list>

namespace norva::piano {
namespace {

using plugins::ui::Control;
using plugins::ui::ControlKind;
using plugins::ui::Section;

// Height of the instrument picture's area: the upright is shorter than the grands.
constexpr int32_t uprightPictureHeight = 360;
constexpr int32_t grandPictureHeight = 410;

// One parameter control in English; it is translated when the section is made.
struct Entry {
  const char* id;
  const char* name;
  const char* tooltip; // empty: none
};

Control parameterControl(const Entry& entry) {
  Control control;
  control.id = entry.id;
  control.displayName = juce::translate(entry.name);
  if (*entry.tooltip != '\0')
    control.tooltip = juce::translate(entry.tooltip);
  return control;
}

Section controlSection(const char* title, std::initializer_list<Entry> entries) {
  Section section;
  section.title = juce::translate(title);
  for (const auto& entry : entries)
    section.controls.push_back(parameterControl(entry));
  return section;
}

} // namespace

plugins::ui::PanelDescription PianoProcessor::describePanel() {
  plugins::ui::PanelDescription panel;
  panel.name = "Norva Corvel";

  plugins::ui::Section instrument;
  instrument.title = juce::translate("Instrument");
  instrument.customComponent = [this] { return std::make_unique<ui::InstrumentView>(*this); };
  instrument.customHeight =
      boards[getEffectiveModel()].upright ? uprightPictureHeight : grandPictureHeight;
  panel.sections.push_back(std::move(instrument));

  // NEEDS_TRANS marks the English texts for the translation tables; controlSection
  // translates them on every call, so the panel follows the current language.
  panel.sections.push_back(controlSection(
      NEEDS_TRANS("Body and soundboard"),
      {{paramId::model, NEEDS_TRANS("Model"), ""},
       {paramId::warmth, NEEDS_TRANS("Warmth"),
        NEEDS_TRANS("How much the soundboard absorbs high frequencies: warm and dark to bright")},
       {paramId::soundboard, NEEDS_TRANS("Soundboard"),
        NEEDS_TRANS("Share of the sound that comes through the soundboard; the rest is the bare "
                    "string")}}));

  panel.sections.push_back(controlSection(
      NEEDS_TRANS("Hammer"), {{paramId::hardness, NEEDS_TRANS("Hammer hardness"), ""},
                              {paramId::hammerWidth, NEEDS_TRANS("Hammer width"), ""},
                              {paramId::velocityCurve, NEEDS_TRANS("Velocity curve"), ""}}));

  panel.sections.push_back(controlSection(
      NEEDS_TRANS("Strings"), {{paramId::unison, NEEDS_TRANS("Unison detune"), ""},
                               {paramId::inharmonicity, NEEDS_TRANS("Inharmonicity"), ""},
                               {paramId::sustain, NEEDS_TRANS("Sustain"), ""},
                               {paramId::trebleDamping, NEEDS_TRANS("Treble damping"), ""}}));

  panel.sections.push_back(controlSection(
      NEEDS_TRANS("Lid, action and touch"),
      {{paramId::lid, NEEDS_TRANS("Lid"),
        NEEDS_TRANS("Closed: darker, boxier, quieter and narrower. Half open: in between. Open: "
                    "the full sound. The switch on the instrument does the same.")},
       {paramId::actionNoise, NEEDS_TRANS("Action noise"),
        NEEDS_TRANS("Loudness of the mechanics: keys knocking on the keybed, keys and hammers "
                    "falling back, dampers and pedal. 0 turns them off.")},
       {paramId::bassLevel, NEEDS_TRANS("Bass strings"),
        NEEDS_TRANS("Level of the low strings: full effect up to C2, fading out towards C3")},
       {paramId::trebleLevel, NEEDS_TRANS("Treble strings"),
        NEEDS_TRANS("Level of the high strings: full effect from C6 up, fading out towards F#4")},
       {paramId::dynamics, NEEDS_TRANS("Touch dynamics"),
        NEEDS_TRANS("How strongly touch changes loudness and tone. Turn up if your keyboard sends "
                    "a narrow velocity range.")}}));

  panel.sections.push_back(controlSection(
      NEEDS_TRANS("Microphone"), {{paramId::micPosition, NEEDS_TRANS("Microphone position"), ""},
                                  {paramId::micDistance, NEEDS_TRANS("Microphone distance"), ""},
                                  {paramId::width, NEEDS_TRANS("Stereo width"), ""}}));

  panel.sections.push_back(
      controlSection(NEEDS_TRANS("Room"), {{paramId::roomSize, NEEDS_TRANS("Room size"), ""},
                                           {paramId::roomAmount, NEEDS_TRANS("Room amount"), ""}}));

  panel.sections.push_back(controlSection(
      NEEDS_TRANS("Tone control"),
      {{paramId::eqLow, NEEDS_TRANS("Bass"), NEEDS_TRANS("Shelf below 120 Hz")},
       {paramId::eqMid, NEEDS_TRANS("Mids"), NEEDS_TRANS("Broad band around 900 Hz")},
       {paramId::eqHigh, NEEDS_TRANS("Treble"), NEEDS_TRANS("Shelf above 3.5 kHz")}}));

  auto compressor = controlSection(
      NEEDS_TRANS("Compressor"),
      {{paramId::compOn, NEEDS_TRANS("On"),
        NEEDS_TRANS("Evens out loud and soft after the instrument, like on a mixing desk")},
       {paramId::compThreshold, NEEDS_TRANS("Threshold"),
        NEEDS_TRANS("Level above which the compressor turns down")},
       {paramId::compRatio, NEEDS_TRANS("Ratio"),
        NEEDS_TRANS("How strongly it turns down above the threshold")},
       {paramId::compAttack, NEEDS_TRANS("Attack"),
        NEEDS_TRANS("How fast it reacts: short tames the hammer attack, long lets it through")},
       {paramId::compRelease, NEEDS_TRANS("Release"), NEEDS_TRANS("How fast it lets go again")},
       {paramId::compMakeup, NEEDS_TRANS("Make-up"), NEEDS_TRANS("Gain after compression")}});
  Control reduction;
  reduction.kind = ControlKind::reductionMeter;
  reduction.displayName = "GR"; // the meter's label and tooltip; the same in every language
  reduction.valueSource = [this] { return getOutputStage().getGainReductionDb(); };
  compressor.controls.push_back(std::move(reduction));
  panel.sections.push_back(std::move(compressor));

  panel.sections.push_back(
      controlSection(NEEDS_TRANS("Output"), {{paramId::volume, NEEDS_TRANS("Volume"), ""}}));
  return panel;
}

} // namespace norva::piano
