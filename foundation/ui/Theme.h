// The family's dark colour theme: the named colours every panel draws with.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace norva::foundation::ui::theme {

// Window background.
inline const juce::Colour backgroundBase{0xff1a1b1e};
// Section frames and the editor header.
inline const juce::Colour backgroundPanel{0xff222327};
// Buttons, menus, tooltips and knob bodies.
inline const juce::Colour backgroundElevated{0xff2a2b30};
// Text displays, combo boxes, meter bars and toggle tracks.
inline const juce::Colour backgroundInput{0xff151618};
// Frame and field outlines.
inline const juce::Colour borderSubtle{0xff2e2f34};
// Control outlines, the knob track and the scroll bar thumb.
inline const juce::Colour borderStrong{0xff3c3d43};
// Main text and the knob pointer.
inline const juce::Colour textPrimary{0xffe8e8ea};
// Labels, titles and the combo-box arrow.
inline const juce::Colour textSecondary{0xff9a9ba3};
// Disabled text and icons.
inline const juce::Colour textDisabled{0xff5c5d64};
// Highlights, the knob value arc, switched-on toggles and selected menu rows.
inline const juce::Colour accent{0xff4f8cff};
// The accent at 20 % opacity: text selection in slider text boxes.
inline const juce::Colour accentSoft{0x334f8cff};
// Level meter below -18 dB.
inline const juce::Colour meterLow{0xff30c56a};
// Level meter from -18 dB to -6 dB.
inline const juce::Colour meterMid{0xffe0c341};
// Level meter from -6 dB to -1 dB.
inline const juce::Colour meterHigh{0xfff08a24};
// Level meter above -1 dB.
inline const juce::Colour meterClip{0xffe5484d};

} // namespace norva::foundation::ui::theme
