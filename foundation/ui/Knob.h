// A rotary knob with its name above and an editable value below, tied to one parameter.
#pragma once

#include "foundation/ui/WheelGate.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace norva::foundation::ui {

// A named rotary slider bound to a parameter in both directions. Double-click or Alt+click
// returns to the default; Ctrl+drag moves in fine steps; the value can be typed. The wheel
// turns it only as its WheelGate allows; otherwise the wheel scrolls the panel around it.
class Knob : public juce::Component {
public:
  // The knob's slider: the framework's, with the wheel passed through the gate.
  class GatedSlider : public juce::Slider {
  public:
    // Notes when the pointer came on.
    void mouseEnter(const juce::MouseEvent& e) override;
    // Notes that the pointer left.
    void mouseExit(const juce::MouseEvent& e) override;
    // Turns the knob when the gate allows, else hands the event to the panel.
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

  private:
    WheelGate gate;
  };

  // A knob for `parameter`, labelled with its name (at most 24 characters).
  explicit Knob(juce::RangedAudioParameter& parameter);
  ~Knob() override;

  // Replaces the label text (no notification) and the name in the tooltip.
  void setDisplayName(const juce::String& text);
  // Replaces the unit after the value (empty: none).
  void setUnit(const juce::String& text);
  // The rotary slider.
  juce::Slider& getSlider() noexcept { return slider; }
  // The name label.
  juce::Label& getLabel() noexcept { return label; }

  // The slot width that shows the caption whole, on two lines where needed (at least
  // `minimum`).
  int preferredWidth(int minimum) const;
  // Whether the caption needs two lines in the knob's width.
  bool needsTwoLines(int width) const;
  // Gives the caption two lines (a section does it for all its knobs, so the dials line up).
  void setTwoLineCaption(bool twoLines);

  // The label takes the top 16 pixels (28 on two lines), the slider the rest.
  void resized() override;
  // Takes up the look and feel of the panel the knob is placed in.
  void parentHierarchyChanged() override;

private:
  juce::Label label;
  GatedSlider slider;
  juce::SliderParameterAttachment attachment;
  const juce::LookAndFeel* shownLook = nullptr;
  bool twoLineCaption = false;
  // The parameter's own value text, before any unit.
  std::function<juce::String(double)> valueText;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};

} // namespace norva::foundation::ui
