// A vertical bar meter of a level or of a gain reduction, polled from a value source.
#pragma once

#include "foundation/ui/RefreshClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace norva::foundation::ui {

// A labelled bar with the value in dB below it. It polls its source 30 times a second while on
// screen (on the window's refreshes) and repaints only when the value moved by 0.05 dB or
// more; ballistics belong to the source.
class Meter : public juce::Component, public juce::SettableTooltipClient {
public:
  // What the bar shows.
  enum class Style : int32_t {
    level = 0,    // -60 dB to 0 dB from the bottom, coloured by the level
    reduction = 1 // 0 dB to -24 dB of gain reduction from the top
  };

  // A meter of `style` reading `source` (dB; none reads 0), labelled and tooltipped `label`.
  Meter(Style style, std::function<float()> source, juce::String label);
  ~Meter() override;

  // The value shown, in dB.
  float getLastValueDb() const noexcept { return lastValueDb; }
  // The meter's style.
  Style getStyle() const noexcept { return style; }

  // Label, bar and value text.
  void paint(juce::Graphics& g) override;
  // The value as the meter writes it: one decimal, "0.0 dB" for anything that rounds to zero
  // (never "-0.0 dB").
  static juce::String valueText(float db);
  // Polls the source; repaints when the value moved by 0.05 dB or more.
  void poll();
  // What calls poll.
  RefreshClock& getRefreshClock() noexcept { return clock; }

private:
  Style style;
  std::function<float()> source;
  float lastValueDb = 0.0f;
  juce::String label;
  RefreshClock clock;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Meter)
};

} // namespace norva::foundation::ui
