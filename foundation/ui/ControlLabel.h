// What the parameter controls share: the name label above them and the name lengths.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace norva::foundation::ui {

// Longest parameter name shown on a control's label or button.
inline constexpr int kLabelNameLength = 24;
// Longest parameter name used in a tooltip.
inline constexpr int kTooltipNameLength = 64;
// Height of the name label above a knob or choice, in pixels.
inline constexpr int kLabelHeight = 16;

// Shows the parameter's name (at most 24 characters) centred in the secondary text colour;
// the label lets clicks through to the control.
void setUpNameLabel(juce::Label& label, const juce::RangedAudioParameter& parameter);

} // namespace norva::foundation::ui
