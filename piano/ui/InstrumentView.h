// The interactive picture of the instrument: case, lid, inside, keyboard and microphones,
// lit by what the engine reports as vibrating.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace norva::piano {
class PianoProcessor;
}

namespace norva::piano::ui {

// The picture of the processor's current model; a new view is made when the panel is rebuilt.
class InstrumentView : public juce::Component, public juce::TooltipClient, private juce::Timer {
public:
  // A view of the processor's instrument; the model is fixed for the view's lifetime.
  explicit InstrumentView(PianoProcessor& processor);
  ~InstrumentView() override;

  // Draws the picture.
  void paint(juce::Graphics& g) override;
  // The tooltip of the part under the mouse.
  juce::String getTooltip() override;

private:
  void timerCallback() override;

  PianoProcessor& processor;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InstrumentView)
};

} // namespace norva::piano::ui
