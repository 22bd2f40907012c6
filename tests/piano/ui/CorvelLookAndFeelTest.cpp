// The piano look's knob drawn offscreen at display scales 1 and 2 and read back pixel by
// pixel: the lit ticks, the value arc, the dome and the pointer; and its flat value boxes.
// The images stay in build/test-output/ui/piano.
#include "piano/ui/CorvelLookAndFeel.h"
#include "foundation/ui/Theme.h"
#include "tests/foundation/ui/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace norva::piano::ui {
namespace {

namespace theme = foundation::ui::theme;
using norva::testing::near;

constexpr int knobSize = 72;
// Outer radius of the drawing: the knob inset by 2 on every side.
constexpr float outer = knobSize / 2.0f - 2.0f;
constexpr float dome = outer - 10.5f;
constexpr float startAngle = 1.2f * std::numbers::pi_v<float>;
constexpr float endAngle = 2.8f * std::numbers::pi_v<float>;

// A bare rotary slider in the piano look on the panel background.
class KnobStage : public juce::Component {
public:
  KnobStage(double minimum, double maximum, double value, bool enabled) {
    setLookAndFeel(&look);
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    slider.setRotaryParameters(startAngle, endAngle, true);
    slider.setRange(minimum, maximum, 0.0);
    slider.setValue(value, juce::dontSendNotification);
    slider.setEnabled(enabled);
    addAndMakeVisible(slider);
    setBounds(0, 0, knobSize, knobSize);
    slider.setBounds(getLocalBounds());
  }
  ~KnobStage() override { setLookAndFeel(nullptr); }
  void paint(juce::Graphics& g) override { g.fillAll(theme::backgroundPanel); }

  juce::Image draw(const juce::String& name, float scale) {
    auto image = createComponentSnapshot(getLocalBounds(), true, scale);
    norva::testing::uiOutputFolder().getChildFile("piano").createDirectory();
    norva::testing::keepImage(image, "piano/knob-" + name + "@" +
                                         juce::String(static_cast<int>(scale)) + "x");
    return image;
  }

private:
  CorvelLookAndFeel look;
  juce::Slider slider;
};

// The pixel at `radius` along the angle of travel share `share`, at a display scale.
juce::Point<int> pixelAt(float share, float radius, float scale) {
  const float angle = startAngle + share * (endAngle - startAngle);
  const juce::Point<float> centre(knobSize / 2.0f, knobSize / 2.0f);
  return (centre.getPointOnCircumference(radius, angle) * scale).toInt();
}

// How blue the bluest pixel around a point is: the accent is far bluer than any grey.
int blueness(const juce::Image& image, juce::Point<int> at) {
  int most = -255;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const auto c = image.getPixelAt(at.x + dx, at.y + dy);
      most = std::max(most, c.getBlue() - c.getRed());
    }
  return most;
}

// True when a pixel around a point shows `colour` (thin lines cover no pixel fully).
bool shownAround(const juce::Image& image, juce::Point<int> at, juce::Colour colour,
                 int tolerance) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (near(image.getPixelAt(at.x + dx, at.y + dy), colour, tolerance))
        return true;
  return false;
}

// The ticks (0 to 10) shown in the accent.
std::vector<int> litTicks(const juce::Image& image, float scale) {
  std::vector<int> lit;
  for (int j = 0; j <= 10; ++j)
    if (blueness(image, pixelAt(static_cast<float>(j) / 10.0f, outer - 2.0f, scale)) > 60)
      lit.push_back(j);
  return lit;
}

class CorvelKnob : public ::testing::TestWithParam<float> {
protected:
  float scale() const { return GetParam(); }
  juce::ScopedJuceInitialiser_GUI gui;
};

TEST_P(CorvelKnob, TicksAreLitUpToTheValue) {
  const struct {
    const char* name;
    double value;
    std::vector<int> lit;
  } cases[] = {
      {"zero", 0.0, {0}},
      {"just-below-half", 0.449, {0, 1, 2, 3, 4}},
      {"half", 0.5, {0, 1, 2, 3, 4, 5}},
      {"full", 1.0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KnobStage stage(0.0, 1.0, c.value, true);
    const auto image = stage.draw(c.name, scale());
    EXPECT_EQ(litTicks(image, scale()), c.lit);
  }
}

TEST_P(CorvelKnob, TheValueArcRunsFromTheStartOrFromZero) {
  const float track = outer - 6.5f;
  {
    KnobStage stage(0.0, 1.0, 0.5, true);
    const auto image = stage.draw("unipolar-half", scale());
    EXPECT_GT(blueness(image, pixelAt(0.25f, track, scale())), 100);
    const auto empty =
        image.getPixelAt(pixelAt(0.75f, track, scale()).x, pixelAt(0.75f, track, scale()).y);
    EXPECT_TRUE(near(empty, theme::backgroundInput, 6)) << empty.toDisplayString(true);
  }
  {
    // -12..12 at +6: from the top (zero) to three quarters of the travel.
    KnobStage stage(-12.0, 12.0, 6.0, true);
    const auto image = stage.draw("bipolar-plus-6", scale());
    EXPECT_GT(blueness(image, pixelAt(0.62f, track, scale())), 100);
    EXPECT_LT(blueness(image, pixelAt(0.3f, track, scale())), 30);
    EXPECT_LT(blueness(image, pixelAt(0.9f, track, scale())), 30);
    EXPECT_EQ(litTicks(image, scale()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  }
}

TEST_P(CorvelKnob, DomeAndIvoryPointer) {
  KnobStage stage(0.0, 1.0, 0.7, true);
  const auto image = stage.draw("enabled", scale());
  const float s = scale();
  const auto at = [&](float x, float y) {
    return image.getPixelAt(juce::roundToInt(x * s), juce::roundToInt(y * s));
  };
  const float c = knobSize / 2.0f;
  // Lit from above: the dome's top is brighter than its bottom.
  EXPECT_GT(at(c, c - 0.6f * dome).getBrightness(), at(c, c + 0.6f * dome).getBrightness() + 0.05f);
  // The shadow shows below the dome, darker than the panel.
  EXPECT_LT(at(c, c + dome + 1.5f).getBrightness(), theme::backgroundPanel.getBrightness());
  // The pointer along the value's angle, between a third of the dome and its edge.
  const auto pointer = pixelAt(0.7f, 0.5f * (0.35f * dome + dome - 2.5f), s);
  EXPECT_TRUE(shownAround(image, pointer, juce::Colour(CorvelLookAndFeel::ivory), 6));
}

TEST_P(CorvelKnob, ADisabledKnobIsGrey) {
  KnobStage stage(0.0, 1.0, 0.7, false);
  const auto image = stage.draw("disabled", scale());
  // No tick, no arc: nothing of the accent anywhere.
  int blue = 0;
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x) {
      const auto c = image.getPixelAt(x, y);
      blue += c.getBlue() - c.getRed() > 30 ? 1 : 0;
    }
  EXPECT_EQ(blue, 0);
  // The ticks are all there, in grey.
  for (int j = 0; j <= 10; ++j) {
    const auto at = pixelAt(static_cast<float>(j) / 10.0f, outer - 2.0f, scale());
    // At least half-way from the panel to the tick colour: a thin line covers no pixel fully.
    EXPECT_TRUE(shownAround(image, at, theme::borderStrong, 14)) << j;
  }
  const auto pointer = pixelAt(0.7f, 0.5f * (0.35f * dome + dome - 2.5f), scale());
  EXPECT_TRUE(shownAround(image, pointer, theme::textDisabled, 6));
  EXPECT_EQ(norva::testing::countPixels(image, juce::Colour(CorvelLookAndFeel::ivory), {}), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, CorvelKnob, ::testing::Values(1.0f, 2.0f));

TEST(CorvelLookAndFeel, ValueBoxesAreFlatOnTheInputBackground) {
  juce::ScopedJuceInitialiser_GUI gui;
  CorvelLookAndFeel look;
  EXPECT_EQ(look.findColour(juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
  EXPECT_EQ(look.findColour(juce::Slider::textBoxBackgroundColourId), theme::backgroundInput);
  EXPECT_EQ(look.findColour(juce::Slider::textBoxTextColourId), theme::textPrimary);

  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    juce::Slider slider(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setEnabled(enabled);
    std::unique_ptr<juce::Label> box(look.createSliderTextBox(slider));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findColour(juce::Label::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ(box->findColour(juce::Label::backgroundColourId), theme::backgroundInput);
    EXPECT_EQ(box->findColour(juce::Label::textColourId),
              enabled ? theme::textPrimary : theme::textDisabled);
    EXPECT_EQ(box->findColour(juce::TextEditor::outlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ(box->findColour(juce::TextEditor::focusedOutlineColourId), theme::accent);
  }
}

} // namespace
} // namespace norva::piano::ui
