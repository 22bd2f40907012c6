// The piano's control panel: the sections and controls it describes, the layout a panel view
// makes of them for each model, the texts in both languages, the gain-reduction meter's
// wiring, and the whole panel drawn in the piano's look (images kept in
// build/test-output/ui/piano).
#include "foundation/i18n/FoundationTranslations.h"
#include "foundation/i18n/Translator.h"
#include "foundation/ui/Choice.h"
#include "foundation/ui/Knob.h"
#include "foundation/ui/Meter.h"
#include "foundation/ui/PanelView.h"
#include "foundation/ui/Switch.h"
#include "foundation/ui/Theme.h"
#include "piano/plugin/PianoPlugin.h"
#include "piano/processor/PianoParameters.h"
#include "piano/ui/CorvelLookAndFeel.h"
#include "piano/ui/InstrumentView.h"
#include "tests/foundation/ui/UiTestSupport.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <NorvaCorvelTranslations.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace norva::piano {
namespace {

using foundation::ui::ControlKind;
using foundation::ui::PanelView;
using testing::setParameter;
namespace theme = foundation::ui::theme;

// Each test gets its own GUI initialiser, scoped config folder and plugin. Members are built in
// declaration order, so JUCE's GUI and the config folder exist before the plugin, and they are
// torn down in reverse.
class PianoPanel : public ::testing::Test {
protected:
  juce::ScopedJuceInitialiser_GUI gui;
  testing::ScopedConfigFolder config;
  PianoPlugin processor;

  // Builds a fresh panel view from the processor's parameter state and the description it gives at
  // this moment, so a model or language set beforehand shows in the result.
  PanelView view() { return PanelView(processor.getParameterState(), processor.describePanel()); }
};

TEST_F(PianoPanel, SectionsAndControlsInTheirOrderWithTheirNames) {
  const auto panel = processor.describePanel();
  EXPECT_EQ(panel.name, "Norva Corvel");

  // One entry per section, in panel order. An empty id is the gain-reduction meter, which has no
  // parameter, and an empty name is the tuning section's scale-name status field.
  const struct {
    const char* title;
    std::vector<const char*> ids;
    std::vector<const char*> names;
  } expected[] = {
      {"Instrument", {}, {}},
      {"Body and soundboard", {"model", "warmth", "soundboard"}, {"Model", "Warmth", "Soundboard"}},
      {"Hammer",
       {"hardness", "hammerWidth", "velocityCurve"},
       {"Hammer hardness", "Hammer width", "Velocity curve"}},
      {"Strings",
       {"unison", "inharmonicity", "sustain", "trebleDamping"},
       {"Unison detune", "Inharmonicity", "Sustain", "Treble damping"}},
      {"Tuning",
       {"concertPitch", "temperament", "temperamentKey", "stretch", "scaleName", "loadScale",
        "clearScale"},
       {"Concert pitch", "Temperament", "Key", "Stretch", "", "Load scale...", "Clear scale"}},
      {"Lid, action and touch",
       {"lid", "actionNoise", "bassLevel", "trebleLevel", "dynamics"},
       {"Lid", "Action noise", "Bass strings", "Treble strings", "Touch dynamics"}},
      {"Microphone",
       {"micPosition", "micDistance", "width"},
       {"Microphone position", "Microphone distance", "Stereo width"}},
      {"Room", {"roomSize", "roomAmount"}, {"Room size", "Room amount"}},
      {"Tone control", {"eqLow", "eqMid", "eqHigh"}, {"Bass", "Mids", "Treble"}},
      {"Compressor",
       {"compOn", "compThreshold", "compRatio", "compAttack", "compRelease", "compMakeup", ""},
       {"On", "Threshold", "Ratio", "Attack", "Release", "Make-up", "GR"}},
      {"Output", {"volume"}, {"Volume"}},
  };
  // Asserted rather than expected, so the indexed loop below never reads past the end of expected.
  ASSERT_EQ(panel.sections.size(), std::size(expected));
  // Gathers every parameter id met in the panel, so the loop at the end can check that each
  // parameter appears exactly once.
  std::set<juce::String> described;
  for (size_t s = 0; s < panel.sections.size(); ++s) {
    const auto& section = panel.sections[s];
    SCOPED_TRACE(expected[s].title);
    EXPECT_EQ(section.title, expected[s].title);
    // Only the first section, the instrument picture, carries a custom component.
    EXPECT_EQ(section.customComponent != nullptr, s == 0);
    if (s > 0) {
      // The first section's height depends on the model and is checked in the layout test. Every
      // later section asks for 220.
      EXPECT_EQ(section.customHeight, 220);
    }
    ASSERT_EQ(section.controls.size(), expected[s].ids.size());
    for (size_t c = 0; c < section.controls.size(); ++c) {
      const auto& control = section.controls[c];
      EXPECT_EQ(control.id, expected[s].ids[c]);
      EXPECT_EQ(control.displayName, expected[s].names[c]);
      // The meter is recognised by its empty id and reads its value through valueSource instead of
      // a parameter.
      const bool meter = control.id.isEmpty();
      // The tuning section's scale name and its load and clear buttons.
      const bool scale = control.id == "scaleName" || control.id.endsWith("Scale");
      // The scale name and the load and clear buttons are not parameters, so they skip the checks
      // below. endsWith("Scale") matches loadScale and clearScale.
      if (scale) {
        EXPECT_EQ(control.kind,
                  control.id == "scaleName" ? ControlKind::status : ControlKind::button);
        continue;
      }
      EXPECT_EQ(control.kind, meter ? ControlKind::reductionMeter : ControlKind::parameter);
      // A value source is set exactly when the control is the meter.
      EXPECT_EQ(static_cast<bool>(control.valueSource), meter);
      if (!meter) {
        // insert returns false for an id already seen, which flags a parameter described twice.
        EXPECT_TRUE(described.insert(control.id).second) << "twice: " << control.id;
      }
    }
  }
  // Every parameter but transpose, which the editor's header shows.
  for (const char* id : paramId::all)
    EXPECT_EQ(described.count(id), juce::String(id) == paramId::transpose ? 0u : 1u) << id;
}

TEST_F(PianoPanel, TooltipsAreComposedFromTheParameterNameAndTheExplanation) {
  const auto panel = processor.describePanel();
  // Keyed by id, with empty tooltips skipped, so only controls that carry an explanation are
  // counted.
  std::map<juce::String, juce::String> tooltips;
  for (const auto& section : panel.sections)
    for (const auto& control : section.controls)
      if (control.tooltip.isNotEmpty())
        tooltips[control.id] = control.tooltip;
  // Two in the body section, four tuning, five in the lid section, three tone and six
  // compressor controls.
  EXPECT_EQ(tooltips.size(), 20u);
  // The description holds only the explanation. The parameter's name is put in front by the view,
  // as the switch's tooltip below shows.
  EXPECT_EQ(tooltips["eqHigh"], "Shelf above 3.5 kHz");
  EXPECT_EQ(tooltips["compRelease"], "How fast it lets go again");
  // Hammer hardness carries no explanation in the description.
  EXPECT_EQ(tooltips.count("hardness"), 0u);

  auto built = view();
  auto* compressorSwitch = dynamic_cast<foundation::ui::Switch*>(built.findControl("compOn"));
  ASSERT_NE(compressorSwitch, nullptr);
  // The panel view alone shows the switch with its parameter's name; the editor recaptions it.
  EXPECT_EQ(compressorSwitch->getButton().getButtonText(), "Comp");
  EXPECT_EQ(compressorSwitch->getButton().getTooltip(),
            "Comp: Evens out loud and soft after the instrument, like on a mixing desk");
  auto* lid = dynamic_cast<foundation::ui::Choice*>(built.findControl("lid"));
  ASSERT_NE(lid, nullptr);
  EXPECT_TRUE(lid->getComboBox().getTooltip().startsWith("Lid: Closed: darker, boxier"));
  // The meter is looked up by its empty id.
  auto* meter = dynamic_cast<foundation::ui::Meter*>(built.findControl(""));
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->getStyle(), foundation::ui::Meter::Style::reduction);
  EXPECT_EQ(meter->getTooltip(), "GR");
}

TEST_F(PianoPanel, EveryControlIsBoundAndTheChoicesAreChoices) {
  auto built = view();
  // Zero unresolved means every described parameter id was found in the parameter state.
  EXPECT_EQ(built.getNumUnresolvedControls(), 0);
  // 3+3+4+7+5+3+2+3+7+1 = 38. The count includes the meter and the scale controls, not only
  // parameters.
  EXPECT_EQ(built.getNumControls(), 38u);
  for (const char* id : {paramId::temperament, paramId::temperamentKey, paramId::stretch})
    EXPECT_NE(dynamic_cast<foundation::ui::Choice*>(built.findControl(id)), nullptr) << id;
  EXPECT_NE(dynamic_cast<foundation::ui::Choice*>(built.findControl("model")), nullptr);
  EXPECT_NE(dynamic_cast<foundation::ui::Choice*>(built.findControl("lid")), nullptr);
  EXPECT_NE(dynamic_cast<foundation::ui::Knob*>(built.findControl("compAttack")), nullptr);
  // The instrument section's custom component is the model picture view.
  EXPECT_NE(dynamic_cast<ui::InstrumentView*>(built.getSections().front().custom.get()), nullptr);
}

// The sections' rectangles (before the outer margin) and the preferred size, by model.
TEST_F(PianoPanel, LayoutOfTheGrandsAndTheUpright) {
  // The preferred height less the picture height is 574 for every model, so only the picture's
  // height differs between them.
  const struct {
    ModelKind model;
    int pictureHeight;
    int preferredHeight;
  } cases[] = {{ModelKind::smallGrand, 410, 984},
               {ModelKind::upright, 360, 934},
               {ModelKind::concertGrand, 410, 984}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.model));
    // Set before describePanel, because the description reads the model at the time of the call.
    setParameter(processor, paramId::model, static_cast<float>(c.model));
    const auto panel = processor.describePanel();
    EXPECT_EQ(panel.sections.front().customHeight, c.pictureHeight);

    auto built = view();
    const auto layout = built.planLayout();
    // The tuning section, with its scale controls and captions on two lines, is the widest row.
    EXPECT_EQ(layout.preferredWidth, 998);
    EXPECT_EQ(layout.preferredHeight, c.preferredHeight);
    // The instrument section spans the content width; a row of three sections, the tuning
    // section alone, then two rows of three follow.
    const int section = c.pictureHeight + 30;
    const int row1 = section + 8;
    const int tuning = row1 + 132;
    const int row2 = tuning + 132;
    const int row3 = row2 + 132;
    // Within a row, each x is the previous x plus its width plus 8, for example 0+269+8 = 277 and
    // 277+232+8 = 517.
    const std::vector<juce::Rectangle<int>> expected = {
        // The body's section is 5 pixels wider for the model names in its choice, the strings'
        // 4 for "Inharmonicity", one word wider than a knob.
        {0, 0, 982, section},  {0, row1, 269, 124},   {277, row1, 232, 124}, {517, row1, 308, 124},
        {0, tuning, 982, 124}, {0, row2, 408, 124},   {416, row2, 232, 124}, {656, row2, 160, 124},
        {0, row3, 232, 124},   {240, row3, 492, 124}, {740, row3, 88, 124}};
    EXPECT_EQ(layout.sections, expected);
  }
}

TEST_F(PianoPanel, TheMeterReadsTheOutputStagesGainReduction) {
  // A low threshold and a high ratio, with a loud chord, make sure the compressor reduces gain.
  setParameter(processor, paramId::compOn, 1.0f);
  setParameter(processor, paramId::compThreshold, -40.0f);
  setParameter(processor, paramId::compRatio, 10.0f);
  processor.prepareToPlay(48000.0, 256);
  juce::AudioBuffer<float> buffer(2, 256);
  juce::MidiBuffer midi;
  // Five notes at velocity 120 on the first block only. The buffer is cleared after each block so
  // they are not struck again. 40 blocks of 256 samples are about 0.21 s at 48 kHz.
  for (int note : {48, 55, 60, 64, 67})
    midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(120)), 0);
  for (int block = 0; block < 40; ++block) {
    processor.processBlock(buffer, midi);
    midi.clear();
  }

  auto built = view();
  auto* meter = dynamic_cast<foundation::ui::Meter*>(built.findControl(""));
  ASSERT_NE(meter, nullptr);
  // A single poll after the audio is enough for the meter to hold the stage's current reduction
  // exactly.
  meter->poll();
  const float reduction = processor.getOutputStage().getGainReductionDb();
  EXPECT_LT(reduction, -1.0f);
  EXPECT_EQ(meter->getLastValueDb(), reduction);

  // Off, the compressor reports no reduction and the meter follows.
  setParameter(processor, paramId::compOn, 0.0f);
  // One block with the compressor off is enough for the stage to report no reduction.
  processor.processBlock(buffer, midi);
  meter->poll();
  EXPECT_EQ(meter->getLastValueDb(), 0.0f);
}

TEST_F(PianoPanel, TextsFollowTheLanguageAtTheTimeOfTheCall) {
  // Clears the translation mappings when the test's scope ends, so the tests after this one start
  // in English whatever happens here.
  struct Restore {
    ~Restore() { juce::LocalisedStrings::setCurrentMappings(nullptr); }
  } restore;
  // The foundation's tables plus the program's German resource, whose byte size getNamedResource
  // writes into size.
  auto tables = foundation::i18n::foundationTranslations();
  int size = 0;
  const char* data = NorvaCorvelTranslations::getNamedResource("de_txt", size);
  tables.push_back({foundation::i18n::Language::german, size, data});
  // The language is applied before describing, since the description takes its texts when it is
  // called.
  foundation::i18n::Translator::apply(foundation::i18n::Language::german, tables);

  const auto german = processor.describePanel();
  EXPECT_EQ(german.name, "Norva Corvel");
  EXPECT_EQ(german.sections[1].title, "Korpus und Resonanzboden");
  EXPECT_EQ(german.sections[4].title, "Stimmung");
  EXPECT_EQ(german.sections[4].controls[0].displayName, "Kammerton");
  EXPECT_EQ(german.sections[10].title, "Ausgang");
  EXPECT_EQ(german.sections[2].controls[0].displayName,
            juce::String::fromUTF8("Hammerh\xc3\xa4rte"));
  // "On" is translated, while the meter's "GR" stays the same in German.
  EXPECT_EQ(german.sections[9].controls[0].displayName, "Ein");
  EXPECT_EQ(german.sections[9].controls[6].displayName, "GR");
  // The tooltip uses a German decimal comma, 3,5 kHz.
  EXPECT_EQ(german.sections[8].controls[2].tooltip,
            juce::String::fromUTF8("Kuhschwanzfilter \xc3\xbc"
                                   "ber 3,5 kHz"));

  // Nothing is cached: back in English, the next description is English again.
  juce::LocalisedStrings::setCurrentMappings(nullptr);
  EXPECT_EQ(processor.describePanel().sections[1].title, "Body and soundboard");
}

// The panel in the piano's look, as the editor window shows it.
class LookStage : public juce::Component {
public:
  // The look is set before the content is added, so the panel and its children draw with the piano
  // look through their parent.
  explicit LookStage(juce::Component& shown) : content(shown) {
    setLookAndFeel(&look);
    addAndMakeVisible(content);
  }
  // The stage does not own the content. Removing it and dropping the look in the destructor body
  // keeps any component from referring to the look member once that member is destroyed.
  ~LookStage() override {
    removeChildComponent(&content);
    setLookAndFeel(nullptr);
  }
  // Fills the stage with the base background, so whatever the panel leaves undrawn shows that
  // colour.
  void paint(juce::Graphics& g) override { g.fillAll(theme::backgroundBase); }

private:
  juce::Component& content;
  ui::CorvelLookAndFeel look;
};

// Only the small grand and the upright are drawn, since both grands share the same layout in the
// layout test.
TEST_F(PianoPanel, SnapshotsInThePianoLook) {
  const auto folder = norva::testing::uiOutputFolder().getChildFile("piano");
  folder.createDirectory();
  const struct {
    ModelKind model;
    const char* name;
  } models[] = {{ModelKind::smallGrand, "small-grand"}, {ModelKind::upright, "upright"}};
  for (const auto& m : models) {
    setParameter(processor, paramId::model, static_cast<float>(m.model));
    auto built = view();
    LookStage stage(built);
    // The stage and the panel are sized to the panel's preferred size, 998 pixels wide, which the
    // width check below relies on.
    stage.setBounds(0, 0, built.getPreferredWidth(), built.getPreferredHeight());
    built.setBounds(stage.getLocalBounds());
    for (float scale : {1.0f, 2.0f}) {
      SCOPED_TRACE(juce::String(m.name) + " " + juce::String(scale));
      // Drawn at 1x and 2x. At 2x the image is 998*2 = 1996 pixels wide.
      const auto image = stage.createComponentSnapshot(stage.getLocalBounds(), true, scale);
      norva::testing::keepImage(image, juce::String("piano/panel-") + m.name + "@" +
                                           juce::String(static_cast<int>(scale)) + "x");
      EXPECT_EQ(image.getWidth(), juce::roundToInt(998 * scale));

      // Every knob shows the piano look's ivory pointer and its value box on the input
      // background.
      for (const char* id : {"hardness", "warmth", "compAttack", "volume"}) {
        auto* knob = built.findControl(id);
        ASSERT_NE(knob, nullptr) << id;
        // The knob's bounds are mapped into panel coordinates, then scaled into the image's
        // pixels.
        const auto area =
            (built.getLocalArea(knob, knob->getLocalBounds()).toFloat() * scale).toNearestInt();
        EXPECT_GT(
            norva::testing::countPixels(image, juce::Colour(ui::CorvelLookAndFeel::ivory), area), 0)
            << id;
        // The value box must cover more than 300 pixels per unit of scale squared, so more than
        // 1200 pixels at 2x.
        EXPECT_GT(norva::testing::countPixels(image, theme::backgroundInput, area),
                  juce::roundToInt(300 * scale * scale))
            << id;
      }
    }
  }
}

} // namespace
} // namespace norva::piano
