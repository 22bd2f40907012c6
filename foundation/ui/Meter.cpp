#include "foundation/ui/Meter.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Theme.h"

#include <algorithm>
#include <cmath>

namespace norva::foundation::ui {
namespace {

// Polls per second.
constexpr int kRefreshRateHz = 30;
// Smallest change of the value, in dB, that is drawn.
constexpr float kRepaintStepDb = 0.05f;
// The level bar spans -60 dB to 0 dB; the reduction bar 0 dB to 24 dB of reduction.
constexpr float kLevelRangeDb = 60.0f;
constexpr float kReductionRangeDb = 24.0f;

juce::Colour levelColour(float db) {
  if (db > -1.0f)
    return theme::meterClip;
  if (db > -6.0f)
    return theme::meterHigh;
  if (db > -18.0f)
    return theme::meterMid;
  return theme::meterLow;
}

} // namespace

Meter::Meter(Style meterStyle, std::function<float()> valueSource, juce::String labelText)
    : style(meterStyle), source(std::move(valueSource)), label(std::move(labelText)),
      clock(*this, kRefreshRateHz, [this] { poll(); }) {
  setTooltip(label);
}

Meter::~Meter() = default;

void Meter::poll() {
  const float value = source ? source() : 0.0f;
  // A source that has no number (NaN) leaves the meter as it is; an infinite value equal to
  // the last one is no change either (their difference would be NaN).
  if (std::isnan(value) || value == lastValueDb || std::abs(value - lastValueDb) < kRepaintStepDb)
    return;
  lastValueDb = value;
  repaint();
}

juce::String Meter::valueText(float db) {
  const float tenths = std::round(db * 10.0f);
  // Adding zero turns a negative zero into a positive one.
  return juce::String(tenths / 10.0f + 0.0f, 1) + " dB";
}

void Meter::paint(juce::Graphics& g) {
  const int width = getWidth();
  const int height = getHeight();
  const int labelStrip = std::min(height, 16);
  const int valueStrip = std::min(height - labelStrip, 18);
  const auto bar = juce::Rectangle<int>(8, labelStrip + 4, std::max(0, width - 16),
                                        std::max(0, height - labelStrip - valueStrip - 8))
                       .toFloat();
  const auto font = compat::font(12.0f);
  const float value = lastValueDb;

  g.setFont(font);
  g.setColour(theme::textSecondary);
  g.drawFittedText(label, 0, 0, width, labelStrip, juce::Justification::centred, 1);

  g.setColour(theme::backgroundInput);
  g.fillRoundedRectangle(bar, 2.0f);

  juce::Rectangle<float> fill;
  if (style == Style::level) {
    const float share = (value + kLevelRangeDb) / kLevelRangeDb;
    if (share > 1.0f) {
      fill = bar;
      g.setColour(theme::meterClip);
    } else if (share > 0.0f) {
      fill = bar.withTop(bar.getBottom() - share * bar.getHeight());
      g.setColour(levelColour(value));
    }
  } else {
    const float share = std::clamp(-value / kReductionRangeDb, 0.0f, 1.0f);
    fill = bar.withHeight(share * bar.getHeight());
    g.setColour(theme::accent);
  }
  if (!fill.isEmpty())
    g.fillRoundedRectangle(fill, 2.0f);

  g.setColour(theme::borderSubtle);
  g.drawRoundedRectangle(bar, 2.0f, 1.0f);

  g.setColour(theme::textPrimary);
  g.drawFittedText(valueText(value), 0, height - valueStrip, width, valueStrip,
                   juce::Justification::centred, 1);
}

} // namespace norva::foundation::ui
