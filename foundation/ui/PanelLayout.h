// Where the sections of a panel go: rows of control sections, custom sections on rows of
// their own, sized from the description alone.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <span>
#include <vector>

namespace norva::foundation::ui {

// A section as the layout sees it.
struct SectionShape {
  bool custom = false;        // shows a custom component on a row of its own
  int32_t customHeight = 220; // height of the custom component's area
  int32_t controlsWidth = 0;  // sum of the widths of its controls
};

// The planned rectangles (before the outer margin) and the preferred size of the panel.
struct PanelLayout {
  std::vector<juce::Rectangle<int>> sections; // one per section, in order
  int32_t preferredWidth = 0;                 // content width plus the margins
  int32_t preferredHeight = 0;                // bottom of the last row plus the margins
};

// Lays sections out in rows. The content width is estimated from rows of at most 900 pixels
// (and is at least 600); sections then wrap against that width.
PanelLayout planLayout(std::span<const SectionShape> sections);

} // namespace norva::foundation::ui
