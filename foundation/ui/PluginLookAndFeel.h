// The look and feel of every Norva panel: the framework's widgets in the theme's colours, with
// the family's own rotary knob, combo box and pill switch.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace norva::foundation::ui {

// Maps the framework's standard widgets onto the theme and redraws knobs, combo boxes and
// toggles. Editors install one instance; product looks derive from it.
class PluginLookAndFeel : public juce::LookAndFeel_V4 {
public:
  // Sets the colour scheme and the widget colour table.
  PluginLookAndFeel();
  ~PluginLookAndFeel() override;

  // A track arc, a value arc that grows from zero for ranges spanning it, a body disc and a
  // pointer.
  void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float position,
                        float startAngle, float endAngle, juce::Slider& slider) override;
  // A rounded field with a chevron at the right.
  void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                    int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
  // A pill switch followed by the button's text.
  void drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                        bool down) override;
  // A plain 12-pixel font for every label.
  juce::Font getLabelFont(juce::Label& label) override;
  // The framework's value box, except that reaching it with Tab does not open it for typing
  // (a Space would then replace the value); a click or Enter does.
  juce::Label* createSliderTextBox(juce::Slider& slider) override;

  // A value box that Tab only focuses.
  class ValueBox : public juce::Label {
  public:
    // Opens the editor unless the focus came by Tab.
    void focusGained(FocusChangeType cause) override;
    // Enter opens the editor of a focused box.
    bool keyPressed(const juce::KeyPress& key) override;
    // The slider speaks for its box.
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
  };

private:
  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginLookAndFeel)
};

} // namespace norva::foundation::ui
