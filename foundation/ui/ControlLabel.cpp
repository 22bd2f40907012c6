/*
 * Measures caption text in the panel's label font and sets up the name labels that knobs and
 * choices show. captionWidthOnTwoLines builds on captionWidth to find the narrowest slot a caption
 * fits in.
 */
#include "foundation/ui/ControlLabel.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"

#include <algorithm>

namespace norva::foundation::ui {

float captionWidth(const juce::String& text) {
  juce::GlyphArrangement glyphs;
  glyphs.addLineOfText(compat::font(kLabelFontHeight), text, 0.0f, 0.0f);
  // The true argument counts whitespace glyphs in the width.
  return glyphs.getBoundingBox(0, -1, true).getWidth();
}

float captionWidthOnTwoLines(const juce::String& text) {
  float best = captionWidth(text);
  // Each space is tried as the break. For "Attack Time" the candidate is the wider of "Attack" and
  // "Time", and it is kept only when it is narrower than the single line.
  for (int space = text.indexOfChar(' '); space >= 0; space = text.indexOfChar(space + 1, ' '))
    best = std::min(best, std::max(captionWidth(text.substring(0, space)),
                                   captionWidth(text.substring(space + 1))));
  return best;
}

void setUpNameLabel(juce::Label& label, const juce::RangedAudioParameter& parameter) {
  label.setText(parameter.getName(kLabelNameLength), juce::dontSendNotification);
  label.setJustificationType(juce::Justification::centred);
  label.setColour(juce::Label::textColourId, theme::textSecondary);
  label.setInterceptsMouseClicks(false, false);
}

} // namespace norva::foundation::ui
