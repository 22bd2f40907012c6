// The piano as the framework's wrappers, the app and the tools make it: the processor with its
// own window.
#pragma once

#include "piano/processor/PianoProcessor.h"

namespace norva::piano {

// The piano processor that opens the piano's window on itself.
class PianoPlugin : public PianoProcessor {
public:
  // The piano's control panel (describePianoPanel), for the product's generic editor.
  foundation::ui::PanelDescription describePanel() override;
  // The piano's own window (PianoEditor).
  juce::AudioProcessorEditor* createProductEditor() override;
};

} // namespace norva::piano
