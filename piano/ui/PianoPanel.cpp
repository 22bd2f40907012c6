#include "piano/ui/PianoPanel.h"

#include "piano/board/BoardData.h"
#include "piano/processor/PianoParameters.h"
#include "piano/ui/InstrumentView.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace norva::piano::ui {
namespace {

using foundation::ui::Control;
using foundation::ui::ControlKind;
using foundation::ui::Section;

// Height of the instrument picture's area: the upright is shorter than the grands.
constexpr int32_t kUprightPictureHeight = 360;
constexpr int32_t kGrandPictureHeight = 410;

// The panel's sections in order, each with its English title.
struct SectionTitle {
  PanelSection section;
  const char* title;
};
constexpr SectionTitle kSectionTitles[] = {
    {PanelSection::body, NEEDS_TRANS("Body and soundboard")},
    {PanelSection::hammer, NEEDS_TRANS("Hammer")},
    {PanelSection::strings, NEEDS_TRANS("Strings")},
    {PanelSection::tuning, NEEDS_TRANS("Tuning")},
    {PanelSection::touch, NEEDS_TRANS("Lid, action and touch")},
    {PanelSection::microphone, NEEDS_TRANS("Microphone")},
    {PanelSection::room, NEEDS_TRANS("Room")},
    {PanelSection::tone, NEEDS_TRANS("Tone control")},
    {PanelSection::compressor, NEEDS_TRANS("Compressor")},
    {PanelSection::output, NEEDS_TRANS("Output")},
};

// One parameter's control, translated into the current language.
Control parameterControl(const ParameterSpec& spec) {
  Control control;
  control.id = spec.id;
  control.displayName = juce::translate(spec.caption != nullptr ? spec.caption : spec.name);
  control.name = juce::translate(spec.name);
  if (spec.tooltip != nullptr)
    control.tooltip = juce::translate(spec.tooltip);
  // The units that are words, in the window's language (the parameter's own label is in the
  // language the instrument started in).
  if (spec.unit == Unit::cents)
    control.unit = juce::translate("cents");
  else if (spec.unit == Unit::semitones)
    control.unit = juce::translate("semitones");
  return control;
}

// The section of the panel that shows the table's rows of `which`, in the order of their
// ranks (rows of equal rank in the table's order).
Section controlSection(const SectionTitle& which) {
  std::vector<const ParameterSpec*> rows;
  for (const ParameterSpec& spec : kParameterTable)
    if (spec.section == which.section)
      rows.push_back(&spec);
  std::stable_sort(rows.begin(), rows.end(), [](const ParameterSpec* a, const ParameterSpec* b) {
    return a->panelRank < b->panelRank;
  });
  Section section;
  section.title = juce::translate(which.title);
  for (const ParameterSpec* spec : rows)
    section.controls.push_back(parameterControl(*spec));
  return section;
}

// The tuning section's scale controls: the loaded scale's name (or the last load's error), a
// button that loads a .scl file (with a .kbm file chosen beside it) and one that clears it.
void addScaleControls(Section& section, PianoControl& control) {
  auto message = std::make_shared<juce::String>(); // the last load's error, until the next load
  Control status;
  status.kind = ControlKind::status;
  status.id = "scaleName"; // not a parameter: a name for finding the control
  status.statusSource = [&control, message] {
    if (message->isNotEmpty())
      return *message;
    const juce::String name = control.getScaleName();
    return name.isEmpty() ? juce::translate("No scale loaded")
                          : juce::translate("Scale:") + " " + name;
  };
  section.controls.push_back(std::move(status));

  auto chooser = std::make_shared<std::unique_ptr<juce::FileChooser>>();
  Control load;
  load.kind = ControlKind::button;
  load.id = "loadScale";
  load.displayName = juce::translate("Load scale...");
  load.onClick = [&control, message, chooser] {
    *chooser = std::make_unique<juce::FileChooser>(
        juce::translate("Choose a Scala scale (.scl) and, if you like, its keyboard mapping "
                        "(.kbm)"),
        juce::File::getSpecialLocation(juce::File::userHomeDirectory), "*.scl;*.kbm");
    (*chooser)->launchAsync(juce::FileBrowserComponent::openMode |
                                juce::FileBrowserComponent::canSelectFiles |
                                juce::FileBrowserComponent::canSelectMultipleItems,
                            [&control, message](const juce::FileChooser& done) {
                              juce::File scale, mapping;
                              for (const auto& file : done.getResults())
                                (file.hasFileExtension("kbm") ? mapping : scale) = file;
                              if (scale == juce::File())
                                return;
                              const auto loaded = control.loadScale(scale, mapping);
                              *message = loaded ? juce::String() : loaded.error().message;
                            });
  };
  section.controls.push_back(std::move(load));

  Control clear;
  clear.kind = ControlKind::button;
  clear.id = "clearScale";
  clear.displayName = juce::translate("Clear scale");
  clear.onClick = [&control, message] {
    message->clear();
    control.clearScale();
  };
  section.controls.push_back(std::move(clear));
}

} // namespace

foundation::ui::PanelDescription describePianoPanel(PianoControl& control) {
  foundation::ui::PanelDescription panel;
  panel.name = "Norva Corvel";

  foundation::ui::Section instrument;
  instrument.title = juce::translate("Instrument");
  instrument.customComponent = [&control] { return std::make_unique<InstrumentView>(control); };
  instrument.customHeight = control.getBoards()[control.getEffectiveModel()].upright
                                ? kUprightPictureHeight
                                : kGrandPictureHeight;
  panel.sections.push_back(std::move(instrument));

  // The sections are made anew on every call, so the panel follows the current language.
  for (const SectionTitle& title : kSectionTitles) {
    foundation::ui::Section section = controlSection(title);
    if (title.section == PanelSection::compressor) {
      Control reduction;
      reduction.kind = ControlKind::reductionMeter;
      reduction.displayName = "GR"; // the meter's label and tooltip; the same in every language
      reduction.valueSource = [&control] { return control.getGainReductionDb(); };
      section.controls.push_back(std::move(reduction));
    }
    if (title.section == PanelSection::tuning)
      addScaleControls(section, control);
    panel.sections.push_back(std::move(section));
  }
  return panel;
}

} // namespace norva::piano::ui
