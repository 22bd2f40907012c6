// The piano's control panel as data: what the panel view builds in the piano's window.
#pragma once

#include "foundation/ui/PanelDescription.h"
#include "piano/processor/PianoControl.h"

namespace norva::piano::ui {

// The panel of the instrument behind `control`: the instrument picture, then one section of
// controls for each panel section of the parameter table, in the current language and sized
// for the current model.
foundation::ui::PanelDescription describePianoPanel(PianoControl& control);

} // namespace norva::piano::ui
