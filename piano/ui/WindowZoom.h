// The window's zoom: its steps, "fit to screen", and the zoom each program remembers.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace norva::piano::ui {

// The zoom steps offered, smallest first.
inline constexpr std::array<float, 8> kZoomSteps{0.75f, 0.9f, 1.0f, 1.1f, 1.25f, 1.5f, 1.75f, 2.0f};
// The smallest and largest zoom.
inline constexpr float kMinimumZoom = 0.75f;
inline constexpr float kMaximumZoom = 2.0f;

// The zoom within its limits.
float clampZoom(float zoom) noexcept;
// The largest zoom at which a window of `natural` size fits into `area` (within the limits).
float fitZoom(juce::Rectangle<int> natural, juce::Rectangle<int> area) noexcept;
// "100 %" for 1.0.
juce::String zoomText(float zoom);

// The name under which a program keeps its zoom: "app" for the standalone app, else the
// host's name.
juce::String programKey();
// The zoom the program last chose, or 0 when it has chosen none.
float loadZoom(const juce::String& program);
// Keeps the program's zoom (in the settings folder every Norva program shares).
void storeZoom(const juce::String& program, float zoom);

} // namespace norva::piano::ui
