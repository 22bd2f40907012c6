// A small text display: monospaced text in a dark rounded field.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace norva::foundation::ui {

// Shows one text, centred, at most two lines; repaints only when the text changes.
class Lcd : public juce::Component {
public:
  // A display showing `text`.
  explicit Lcd(juce::String text = {});
  ~Lcd() override;

  // Stores the text and repaints, when it differs from the shown one.
  void setText(const juce::String& newText);
  // The shown text.
  const juce::String& getText() const noexcept { return text; }

  // The field and the text.
  void paint(juce::Graphics& g) override;

private:
  juce::String text;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Lcd)
};

} // namespace norva::foundation::ui
