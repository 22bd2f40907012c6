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

// Size of the panel's label font (PluginLookAndFeel::getLabelFont), pixels.
inline constexpr float kLabelFontHeight = 12.0f;
// Height of a caption on two lines, pixels.
inline constexpr int kTwoLineLabelHeight = 28;
// Room a caption leaves at each side of its slot (more than the label's own border), pixels.
inline constexpr int kCaptionPadding = 6;

// The width of `text` in the panel's label font, pixels.
float captionWidth(const juce::String& text);
// The narrowest width a caption shows whole in: its own width on one line, or the wider of
// its two lines when it is split at the space that balances them best.
float captionWidthOnTwoLines(const juce::String& text);

// Shows the parameter's name (at most 24 characters) centred in the secondary text colour;
// the label lets clicks through to the control.
void setUpNameLabel(juce::Label& label, const juce::RangedAudioParameter& parameter);

} // namespace norva::foundation::ui
