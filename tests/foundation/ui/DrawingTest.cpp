// What a person sees: the controls drawn offscreen with the family's look and feel at display
// scales 1 and 2, checked pixel by pixel. The images stay in build/test-output/ui.
#include "foundation/ui/Choice.h"
#include "foundation/ui/Knob.h"
#include "foundation/ui/Meter.h"
#include "foundation/ui/Switch.h"
#include "tests/foundation/TestSupport.h"
#include "tests/foundation/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norva::foundation::ui {
namespace {

using testing::countPixels;
using testing::forEachPixel;
using testing::Stage;

juce::AudioProcessorValueTreeState::ParameterLayout drawingLayout() {
  juce::AudioProcessorValueTreeState::ParameterLayout layout;
  layout.add(std::make_unique<juce::AudioParameterFloat>(
      juce::ParameterID{"bass", 1}, "Bass", juce::NormalisableRange<float>(-12, 12, 0.1f), 0,
      juce::AudioParameterFloatAttributes().withLabel("dB")));
  layout.add(
      std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"comp", 1}, "Comp", false));
  layout.add(std::make_unique<juce::AudioParameterChoice>(
      juce::ParameterID{"lid", 1}, "Lid", juce::StringArray{"Closed", "Half open", "Open"}, 2));
  return layout;
}

class Drawing : public ::testing::TestWithParam<float> {
protected:
  float scale() const { return GetParam(); }
  void set(const char* id, float plain) { processor.set(id, plain); }

  juce::ScopedJuceInitialiser_GUI gui;
  testing::TreeProcessor processor{drawingLayout()};
};

// The rows of one image column that show `colour`.
int columnRun(const juce::Image& image, int x, juce::Colour colour, int top, int bottom) {
  return countPixels(image, colour, {x, top, 1, bottom - top});
}

TEST_P(Drawing, LevelMeterAtMinusThreeDbFillsNinetyFivePercentInTheHighColour) {
  float level = -3.0f;
  Meter meter(
      Meter::Style::level, [&] { return level; }, "Out");
  Stage stage(meter, 52, 200);
  meter.poll();
  const auto image = stage.snapshot("level-meter-minus-3db", scale());

  // The bar: 8 in from the sides, 4 below the 16-pixel label strip, 4 above the 18-pixel value
  // strip: 158 pixels high.
  const float s = scale();
  const int column = juce::roundToInt(26 * s);
  const int top = juce::roundToInt(20 * s);
  const int bottom = juce::roundToInt(178 * s);
  const int filled = columnRun(image, column, theme::meterHigh, top, bottom);
  EXPECT_NEAR(filled, 0.95 * 158 * s, 3 * s);
  // The fill rises from the bottom; the rest of the bar is the empty field.
  EXPECT_TRUE(
      testing::near(image.getPixelAt(column, bottom - juce::roundToInt(4 * s)), theme::meterHigh));
  EXPECT_TRUE(testing::near(image.getPixelAt(column, top + juce::roundToInt(3 * s)),
                            theme::backgroundInput));
  for (auto other : {theme::meterLow, theme::meterMid, theme::meterClip})
    EXPECT_EQ(countPixels(image, other), 0);
}

TEST_P(Drawing, ReductionMeterAtMinusSixDbFillsAQuarterFromTheTop) {
  Meter meter(
      Meter::Style::reduction, [] { return -6.0f; }, "GR");
  Stage stage(meter, 52, 200);
  meter.poll();
  const auto image = stage.snapshot("reduction-meter-minus-6db", scale());

  const float s = scale();
  const int column = juce::roundToInt(26 * s);
  const int top = juce::roundToInt(20 * s);
  const int bottom = juce::roundToInt(178 * s);
  EXPECT_NEAR(columnRun(image, column, theme::accent, top, bottom), 0.25 * 158 * s, 3 * s);
  EXPECT_TRUE(
      testing::near(image.getPixelAt(column, top + juce::roundToInt(3 * s)), theme::accent));
  EXPECT_TRUE(testing::near(image.getPixelAt(column, bottom - juce::roundToInt(4 * s)),
                            theme::backgroundInput));
}

// A knob drawn at a value, with the centre of its dial in image pixels and the arc radius.
struct DrawnKnob {
  juce::Image image;
  juce::Point<float> centre;
  float arcRadius = 0;
  float track = 0;
};

class KnobDrawing : public Drawing {
protected:
  DrawnKnob draw(float value, bool enabled, const juce::String& name) {
    set("bass", value);
    Knob knob(*processor.tree.getParameter("bass"));
    knob.setEnabled(enabled);
    Stage stage(knob, 72, 94);
    auto& slider = knob.getSlider();
    const auto layout = slider.getLookAndFeel().getSliderLayout(slider);
    const auto dial = layout.sliderBounds.reduced(3).toFloat() + slider.getPosition().toFloat();
    const float radius = std::min(dial.getWidth(), dial.getHeight()) / 2;
    const float track = std::max(0.12f * radius, 2.0f);
    return {stage.snapshot(name, scale()), dial.getCentre() * scale(),
            (radius - track / 2) * scale(), track * scale()};
  }
};

TEST_P(KnobDrawing, BipolarKnobAtItsCentreDrawsNoArc) {
  const auto knob = draw(0.0f, true, "knob-bipolar-centre");
  EXPECT_EQ(countPixels(knob.image, theme::accent), 0);
  // The track is there all the same.
  EXPECT_GT(countPixels(knob.image, theme::borderStrong), 0);
}

TEST_P(KnobDrawing, BipolarKnobArcGrowsFromTheTopClockwiseForPlusAndCounterClockwiseForMinus) {
  // The framework's default dial runs from 1.2 pi to 2.8 pi; +6 of +-12 lies 0.4 pi clockwise
  // from the top.
  for (const float value : {6.0f, -6.0f}) {
    SCOPED_TRACE(value);
    const auto knob = draw(value, true, value > 0 ? "knob-bipolar-plus-6" : "knob-bipolar-minus-6");
    int count = 0;
    int below = 0;
    // Angles of the arc's pixels, clockwise from the top, in degrees.
    float least = 360.0f;
    float most = -360.0f;
    forEachPixel(knob.image, theme::accent, [&](int x, int y) {
      ++count;
      const auto offset =
          juce::Point<float>(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) -
          knob.centre;
      const float degrees = juce::radiansToDegrees(std::atan2(offset.x, -offset.y));
      least = std::min(least, degrees);
      most = std::max(most, degrees);
      below += offset.y > 0 ? 1 : 0;
    });
    EXPECT_GT(count, 20 * scale());
    EXPECT_EQ(below, 0);
    // From the top (the round cap reaches a few degrees past it) to 0.4 pi = 72 degrees.
    const float start = value > 0 ? least : -most;
    const float end = value > 0 ? most : -least;
    EXPECT_NEAR(start, 0.0f, 8.0f);
    EXPECT_NEAR(end, 72.0f, 8.0f);
  }
}

TEST_P(KnobDrawing, DisabledKnobHasNoValueArcAPanelBodyAndADimPointer) {
  const auto knob = draw(6.0f, false, "knob-disabled");
  EXPECT_EQ(countPixels(knob.image, theme::accent), 0);
  const auto centre = knob.centre.toInt();
  EXPECT_TRUE(testing::near(knob.image.getPixelAt(centre.x, centre.y), theme::backgroundPanel));
  const auto dial = juce::Rectangle<float>(2 * knob.arcRadius, 2 * knob.arcRadius)
                        .withCentre(knob.centre)
                        .toNearestInt();
  EXPECT_GT(countPixels(knob.image, theme::textDisabled, dial), 0);
  EXPECT_EQ(countPixels(knob.image, theme::textPrimary, dial), 0);

  const auto enabled = draw(6.0f, true, "knob-enabled-plus-6");
  EXPECT_TRUE(
      testing::near(enabled.image.getPixelAt(centre.x, centre.y), theme::backgroundElevated));
  EXPECT_GT(countPixels(enabled.image, theme::textPrimary, dial), 0);
}

TEST_P(Drawing, SwitchPillShowsItsState) {
  Switch control(*processor.tree.getParameter("comp"));
  Stage stage(control, 64, 94);
  const float s = scale();
  // An 18-pixel pill, 32.4 wide, 2 from the left, centred: the thumb's centre sits 9 pixels
  // in from either end.
  const auto at = [&](const juce::Image& image, float x) {
    return image.getPixelAt(juce::roundToInt(x * s), juce::roundToInt(47 * s));
  };
  const auto off = stage.snapshot("switch-off", s);
  EXPECT_TRUE(testing::near(at(off, 11.0f), theme::textPrimary));
  EXPECT_TRUE(testing::near(at(off, 25.4f), theme::backgroundInput));
  EXPECT_EQ(countPixels(off, theme::accent), 0);

  set("comp", 1.0f);
  const auto on = stage.snapshot("switch-on", s);
  EXPECT_TRUE(testing::near(at(on, 25.4f), theme::textPrimary));
  EXPECT_TRUE(testing::near(at(on, 8.0f), theme::accent));
}

TEST_P(Drawing, SwitchPillIsAtMostEighteenHighAndOnePointEightAsWide) {
  set("comp", 1.0f);
  struct Case {
    int height;
    float pillHeight;
  };
  for (const auto& c : {Case{14, 10.0f}, Case{22, 18.0f}, Case{60, 18.0f}}) {
    SCOPED_TRACE(c.height);
    Switch control(*processor.tree.getParameter("comp"));
    Stage stage(control, 64, c.height);
    const auto image = stage.snapshot("switch-height-" + juce::String(c.height), scale());
    juce::Rectangle<int> pill;
    forEachPixel(image, theme::accent, [&](int x, int y) {
      pill = pill.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                            : pill.getUnion(juce::Rectangle<int>(x, y, 1, 1));
    });
    // The outline covers the fill's outermost pixel.
    EXPECT_NEAR(pill.getHeight(), c.pillHeight * scale(), 3 * scale());
    EXPECT_NEAR(pill.getWidth(), 1.8f * c.pillHeight * scale(), 3 * scale());
  }
}

TEST_P(Drawing, ComboBoxChevronIsDrawnOnlyWhereItFits) {
  for (const int width : {104, 12}) {
    SCOPED_TRACE(width);
    Choice choice(*dynamic_cast<juce::AudioParameterChoice*>(processor.tree.getParameter("lid")));
    Stage stage(choice, width, 94);
    const auto image = stage.snapshot("choice-width-" + juce::String(width), scale());
    // Below the label, only the chevron is drawn in the secondary text colour.
    const auto box = juce::Rectangle<int>(0, juce::roundToInt(16 * scale()), image.getWidth(),
                                          image.getHeight() - juce::roundToInt(16 * scale()));
    if (width > 13)
      EXPECT_GT(countPixels(image, theme::textSecondary, box), 0);
    else
      EXPECT_EQ(countPixels(image, theme::textSecondary, box), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Scale, Drawing, ::testing::Values(1.0f, 2.0f));
INSTANTIATE_TEST_SUITE_P(Scale, KnobDrawing, ::testing::Values(1.0f, 2.0f));

} // namespace
} // namespace norva::foundation::ui
