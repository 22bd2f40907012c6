// The piano's control panel as data: what the panel view builds in the piano's window.
#pragma once

#include "piano/processor/PianoControl.h"
#include "plugins/ui/PanelDescription.h"

namespace norva::piano::ui {

// The panel of the instrument behind `control`: the instrument picture, then one section of
// controls for each panel section of the parameter table, in the current language and sized
// for the current model.
plugins::ui::PanelDescription describePianoPanel(PianoControl& control);

} // namespace norva::piano::ui
