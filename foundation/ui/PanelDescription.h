// A control panel described as data: titled sections of controls, in display order.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace norva::foundation::ui {

// Which component a control becomes.
enum class ControlKind : int32_t {
  parameter = 0,      // a knob, switch or choice bound to the parameter `id`
  levelMeter = 1,     // a level meter fed by `valueSource`
  reductionMeter = 2, // a gain-reduction meter fed by `valueSource`
  text = 3,           // a text display showing `displayName`
  button = 4,         // a button labelled `displayName` that runs `onClick`
  status = 5          // a status line fed by `statusSource`
};

// One control of a section. Every field defaults to empty, so a description names only what
// it uses.
struct Control {
  ControlKind kind = ControlKind::parameter;  // which component to build
  juce::String id;                            // parameter id of a parameter control
  juce::String displayName;                   // knob label (empty: the parameter's name) or text
  std::function<float()> valueSource;         // meter value in dB, polled by the meter
  std::function<void()> onClick;              // a button's action
  std::function<juce::String()> statusSource; // a status control's text, polled by it
  juce::String tooltip;                       // explanation of a parameter control (empty: none)
  juce::String unit; // a knob's unit after its value (empty: the parameter's own label)
  juce::String name; // the full name for tooltips (empty: the parameter's)
};

// A titled group of controls, or a custom component in their place.
struct Section {
  juce::String title;            // heading drawn in the section frame
  std::vector<Control> controls; // left to right
  // When set, the section shows the component it makes instead of a row of controls.
  std::function<std::unique_ptr<juce::Component>()> customComponent;
  // Height in pixels of the custom component's area; 220 fits the instrument picture.
  int32_t customHeight = 220;
};

// A whole panel: its title and its sections in order.
struct PanelDescription {
  juce::String name;             // the panel's title
  std::vector<Section> sections; // top to bottom, left to right
};

} // namespace norva::foundation::ui
