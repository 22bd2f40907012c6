// Where a panel's sections go: rows estimated against 900 pixels, wrapped against the content
// width, custom sections on rows of their own.
#include "foundation/ui/PanelLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace norva::foundation::ui {
namespace {

using Rect = juce::Rectangle<int>;

// A control section whose controls add up to `width`.
SectionShape controls(int32_t width) {
  return {false, 220, width};
}
// A custom section of `height`.
SectionShape custom(int32_t height) {
  return {true, height, 0};
}

struct LayoutCase {
  const char* name;
  std::vector<SectionShape> sections;
  std::vector<Rect> rectangles;
  int32_t width;
  int32_t height;
};

class PlanLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PlanLayout, PlacesSectionsAndAsksForItsSize) {
  const auto& c = GetParam();
  const auto layout = planLayout(c.sections);
  EXPECT_EQ(layout.sections, c.rectangles);
  EXPECT_EQ(layout.preferredWidth, c.width);
  EXPECT_EQ(layout.preferredHeight, c.height);
}

// Control widths: knob 72, switch 64, meter 52, text or button 104, status 312.
const LayoutCase layoutCases[] = {
    {"Empty", {}, {}, 256, 16},
    // Three knobs: 16 + 216 wide; the content is never narrower than 600.
    {"OneSectionOfThreeKnobs", {controls(216)}, {Rect(0, 0, 232, 124)}, 616, 140},
    {"TwoSmallSectionsShareARow",
     {controls(216), controls(216)},
     {Rect(0, 0, 232, 124), Rect(240, 0, 232, 124)},
     616,
     140},
    // Steps of 440 and 460 add up to exactly 900: one estimated row, as wide as it is.
    {"EstimateOfExactly900StaysOneRow",
     {controls(416), controls(436)},
     {Rect(0, 0, 432, 124), Rect(440, 0, 452, 124)},
     908,
     140},
    // One pixel more starts a new estimated row; the width is the wider section (600 at
    // least), and the second section wraps against it.
    {"EstimateOf901StartsANewRow",
     {controls(416), controls(437)},
     {Rect(0, 0, 432, 124), Rect(0, 132, 453, 124)},
     616,
     272},
    {"OneWideRow", {controls(624)}, {Rect(0, 0, 640, 124)}, 656, 140},
    // Six knobs each (448 wide): a step of 456, two of them exceed 900, so each has a row.
    {"SixKnobSectionsEachOnARow",
     {controls(432), controls(432), controls(432)},
     {Rect(0, 0, 448, 124), Rect(0, 132, 448, 124), Rect(0, 264, 448, 124)},
     616,
     404},
    // A custom section after a partly filled row starts 8 below it and spans the width; the
    // next control section starts at the left 8 below the custom one.
    {"CustomSectionAfterAPartialRow",
     {controls(216), custom(220), controls(72)},
     {Rect(0, 0, 232, 124), Rect(0, 132, 600, 250), Rect(0, 390, 88, 124)},
     616,
     530},
    // Custom sections do not end an estimated row.
    {"CustomSectionsDoNotCountInTheEstimate",
     {controls(416), custom(100), controls(436)},
     {Rect(0, 0, 432, 124), Rect(0, 132, 892, 130), Rect(0, 270, 452, 124)},
     908,
     410},
    // A panel ending with a custom section: its bottom (262) plus 16.
    {"EndingWithACustomSection",
     {controls(72), custom(100)},
     {Rect(0, 0, 88, 124), Rect(0, 132, 600, 130)},
     616,
     278},
    {"OnlyACustomSection", {custom(220)}, {Rect(0, 0, 600, 250)}, 616, 266},
};

INSTANTIATE_TEST_SUITE_P(Cases, PlanLayout, ::testing::ValuesIn(layoutCases),
                         [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace norva::foundation::ui
