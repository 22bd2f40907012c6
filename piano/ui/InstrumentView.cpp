#include "piano/ui/InstrumentView.h"

#include "piano/PianoProcessor.h"

namespace norva::piano::ui {

InstrumentView::InstrumentView(PianoProcessor& owner) : processor(owner) {}

InstrumentView::~InstrumentView() {
  stopTimer();
}

void InstrumentView::paint(juce::Graphics& g) {
  g.fillAll(juce::Colour(0xff0d0d10));
}

juce::String InstrumentView::getTooltip() {
  return {};
}

void InstrumentView::timerCallback() {}

} // namespace norva::piano::ui
