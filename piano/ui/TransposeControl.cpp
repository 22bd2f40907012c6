/*
 * A stepper that edits a semitone parameter only through a juce::ParameterAttachment. The
 * attachment calls show() whenever the parameter changes, while step() and reset() write through
 * it. The attachment is declared last, so the value button its callback writes to already exists
 * when it is built. The down and up buttons call step(-1) and step(+1), and the value button calls
 * reset().
 */
#include "piano/ui/TransposeControl.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"
#include "piano/ui/CorvelLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace norva::piano::ui {

TransposeControl::TransposeControl(juce::RangedAudioParameter& transpose)
    : parameter(transpose), downButton(foundation::ui::chevron(0.65f, 0.3f), {}, false),
      upButton(foundation::ui::chevron(0.35f, 0.7f), {}, false),
      attachment(transpose, [this](float value) { show(value); }) {
  caption.setFont(foundation::compat::font(12.0f));
  caption.setColour(juce::Label::textColourId, foundation::ui::theme::textSecondary);
  caption.setJustificationType(juce::Justification::centredRight);
  caption.setMinimumHorizontalScale(0.8f);
  ui::CorvelLookAndFeel::keepOwnFont(caption);
  downButton.onClick = [this] { step(-1); };
  upButton.onClick = [this] { step(+1); };
  valueButton.onClick = [this] { reset(); };
  addAndMakeVisible(caption);
  addAndMakeVisible(downButton);
  addAndMakeVisible(valueButton);
  addAndMakeVisible(upButton);
  languageChanged();
  // Shows the parameter's present value right away instead of waiting for its first change.
  attachment.sendInitialUpdate();
}

TransposeControl::~TransposeControl() = default;

void TransposeControl::show(float value) {
  // Halves go to the even neighbour (the default rounding mode).
  const long n = std::lrint(value);
  // Worked cases: 3 gives "+3", 0 gives "0" and -2 gives "-2". A value of -0.4 rounds to 0 and
  // shows "0".
  valueButton.setButtonText(n > 0 ? "+" + juce::String(n) : juce::String(n));
}

void TransposeControl::step(int delta) {
  const auto& range = parameter.getNormalisableRange();
  // getValue() is normalised to 0..1, so it is converted to semitones first. With a linear range
  // of -12..12, a normalised 0.5 gives 0, and step(+1) then asks for 1.
  const float current = range.convertFrom0to1(std::clamp(parameter.getValue(), 0.0f, 1.0f));
  // At the range's end the value stays put: at 12, step(+1) still asks for 12.
  const float wanted = std::clamp(current + static_cast<float>(delta), range.start, range.end);
  // The gesture is begun, set and ended in one call, so a host records one undo step for each
  // click.
  attachment.setValueAsCompleteGesture(wanted);
}

void TransposeControl::reset() {
  // The 0 is in semitones, not normalised.
  attachment.setValueAsCompleteGesture(0.0f);
}

// Also runs from the constructor, so the texts exist before the first paint.
void TransposeControl::languageChanged() {
  caption.setText(juce::translate("Transpose"), juce::dontSendNotification);
  const auto explanation = juce::translate("Transpose: shifts everything you play, in semitones");
  caption.setTooltip(explanation);
  downButton.setTooltip(juce::translate("Transpose down by one semitone"));
  upButton.setTooltip(juce::translate("Transpose up by one semitone"));
  // The value button's tooltip repeats the caption's explanation and adds the reset hint.
  valueButton.setTooltip(explanation + ". " + juce::translate("Click to reset to 0"));
}

void TransposeControl::resized() {
  auto area = getLocalBounds();
  // Each part takes a slot off the right edge, never wider than what is left, and is centred in it
  // at kButtonSize high. For a width of 100: up takes 78..100, value 40..78, down 18..40, the gap
  // 14..18, and the caption 0..14.
  const auto place = [&area](juce::Component& part, int slotWidth, int width) {
    const auto slot = area.removeFromRight(std::min(slotWidth, area.getWidth()));
    part.setBounds(slot.withSizeKeepingCentre(width, kButtonSize));
  };
  place(upButton, kButtonSize, kButtonSize);
  place(valueButton, kValueWidth, kValueWidth);
  place(downButton, kButtonSize, kButtonSize);
  area.removeFromRight(std::min(4, area.getWidth()));
  caption.setBounds(area);
}

} // namespace norva::piano::ui
