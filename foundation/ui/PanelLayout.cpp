#include "foundation/ui/PanelLayout.h"

#include <algorithm>

namespace norva::foundation::ui {
namespace {

constexpr int32_t margin = 8;           // around the whole panel
constexpr int32_t kGap = 8;             // between sections, across and down
constexpr int32_t kSidePadding = 16;    // a control section is this much wider than its controls
constexpr int32_t kSectionHeight = 124; // height of a control section
constexpr int32_t kCustomTitle = 30;    // a custom section's title strip and insets
constexpr int32_t kEstimateRow = 900;   // row length the content width is estimated with
constexpr int32_t kMinimumWidth = 600;  // narrowest content width

int32_t contentWidth(std::span<const SectionShape> sections) {
  int32_t run = 0;
  int32_t widest = 0;
  for (const auto& section : sections) {
    if (section.custom)
      continue; // custom sections neither count nor end a row
    const int32_t step = kSidePadding + section.controlsWidth + kGap;
    run = run > 0 && run + step > kEstimateRow ? step : run + step;
    widest = std::max(widest, run - kGap);
  }
  return std::max(widest, kMinimumWidth);
}

} // namespace

PanelLayout planLayout(std::span<const SectionShape> sections) {
  PanelLayout layout;
  if (sections.empty()) {
    layout.preferredWidth = 256;
    layout.preferredHeight = 2 * margin;
    return layout;
  }

  const int32_t width = contentWidth(sections);
  int32_t x = 0;
  int32_t y = 0;
  int32_t rowHeight = 0;
  for (const auto& section : sections) {
    if (section.custom) {
      if (x > 0)
        y += rowHeight + kGap;
      const int32_t height = section.customHeight + kCustomTitle;
      layout.sections.emplace_back(0, y, width, height);
      y += height + kGap;
      x = 0;
      rowHeight = 0;
      continue;
    }
    const int32_t sectionWidth = kSidePadding + section.controlsWidth;
    if (x > 0 && x + sectionWidth > width) {
      y += rowHeight + kGap;
      x = 0;
    }
    layout.sections.emplace_back(x, y, sectionWidth, kSectionHeight);
    x += sectionWidth + kGap;
    rowHeight = kSectionHeight;
  }

  layout.preferredWidth = width + 2 * margin;
  if (x > 0)
    layout.preferredHeight = y + rowHeight + 2 * margin;
  else if (y > 0)
    layout.preferredHeight = y + margin;
  else
    layout.preferredHeight = 2 * margin;
  return layout;
}

} // namespace norva::foundation::ui
