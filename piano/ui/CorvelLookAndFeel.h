// The piano window's look: the family's look and feel with the piano's own knob, a tick
// scale around a dark dome with an ivory pointer, and flat value boxes.
#pragma once

#include "foundation/ui/PluginLookAndFeel.h"

namespace norva::piano::ui {

// The look and feel the piano editor installs. Adds no data to the family's look.
class CorvelLookAndFeel : public foundation::ui::PluginLookAndFeel {
public:
  // The ivory of the knob pointer.
  static constexpr juce::uint32 ivory = 0xfff3efe4;

  // A label carrying this property set to true is drawn in its own font (the window's title,
  // the player band) rather than the panel's 12-pixel label font.
  static constexpr const char* ownFontProperty = "norvaOwnFont";

  // The family's look with flat slider value boxes on the input background.
  CorvelLookAndFeel();
  ~CorvelLookAndFeel() override;

  // Eleven ticks lit up to the value, a track with the value arc, a shaded dome and an
  // ivory pointer.
  void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                        float startAngle, float endAngle, juce::Slider& slider) override;
  // The framework's value box without outlines, on the input background; accent outline while
  // being edited.
  juce::Label* createSliderTextBox(juce::Slider& slider) override;

  // The label's own font when it asks for it, else the family's label font.
  juce::Font getLabelFont(juce::Label& label) override;
  // Marks a label to be drawn in its own font.
  static void keepOwnFont(juce::Label& label);

private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorvelLookAndFeel)
};

} // namespace norva::piano::ui
