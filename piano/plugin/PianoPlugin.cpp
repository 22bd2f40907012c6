/*
 * Gives the piano processor a panel description for the generic editor and its own PianoEditor
 * window. The build fails unless the editor's poll rate equals the processor's timer rate.
 */
#include "piano/plugin/PianoPlugin.h"

#include "piano/ui/PianoEditor.h"
#include "piano/ui/PianoPanel.h"

namespace norva::piano {

static_assert(ui::PianoEditor::kModelPollHz == PianoProcessor::kTimerHz,
              "the editor carries the processor's check at the processor's rate");

foundation::ui::PanelDescription PianoPlugin::describePanel() {
  return ui::describePianoPanel(*this);
}

juce::AudioProcessorEditor* PianoPlugin::createProductEditor() {
  return new ui::PianoEditor(*this);
}

} // namespace norva::piano
