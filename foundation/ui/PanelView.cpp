/*
 * Turns a PanelDescription into components. Each section gets a ModulePanel frame that holds
 * either its custom component or one component per control, built by control kind and parameter
 * type. Every control gets a slot width; the widths are summed per section and fed to planLayout.
 * resized re-plans the layout and places frames, then controls left to right within each content
 * area. Parameter ids the tree lacks become "?" displays and are counted.
 */
#include "foundation/ui/PanelView.h"

#include "foundation/JuceCompat.h"
#include "foundation/ui/Choice.h"
#include "foundation/ui/ControlLabel.h"
#include "foundation/ui/Knob.h"
#include "foundation/ui/Lcd.h"
#include "foundation/ui/Meter.h"
#include "foundation/ui/StatusText.h"
#include "foundation/ui/Switch.h"
#include "foundation/ui/Theme.h"

#include <algorithm>

namespace norva::foundation::ui {
namespace {

// Slot widths of the component types, in pixels.
constexpr int32_t choiceWidth = 104;
constexpr int32_t switchWidth = 64;
constexpr int32_t meterWidth = 52;
constexpr int32_t textWidth = 104;
constexpr int32_t statusWidth = 312;
constexpr int32_t knobWidth = 72;
// Outer margin of the view, and height of a button in its slot.
constexpr int kMargin = 8;
constexpr int kButtonHeight = 26;

// Picks the component from the parameter's concrete class: a choice parameter becomes a Choice, a
// bool a Switch, and any other a Knob. Only knobs take the described display name and unit.
std::unique_ptr<juce::Component> buildParameter(juce::RangedAudioParameter& parameter,
                                                const Control& control) {
  std::unique_ptr<juce::Component> component;
  if (auto* choice = dynamic_cast<juce::AudioParameterChoice*>(&parameter)) {
    component = std::make_unique<Choice>(*choice);
  } else if (dynamic_cast<juce::AudioParameterBool*>(&parameter) != nullptr) {
    component = std::make_unique<Switch>(parameter);
  } else {
    auto knob = std::make_unique<Knob>(parameter);
    if (control.displayName.isNotEmpty())
      knob->setDisplayName(control.displayName);
    if (control.unit.isNotEmpty())
      knob->setUnit(control.unit);
    component = std::move(knob);
  }
  // The described name is in the window's language; the parameter's may be the host's.
  const auto name =
      control.name.isNotEmpty() ? control.name : parameter.getName(kTooltipNameLength);
  // The text "name: tooltip" is set on the component and on every child, so it shows wherever the
  // pointer rests on the control.
  if (control.tooltip.isNotEmpty())
    setTooltipRecursively(*component, name + ": " + control.tooltip);
  return component;
}

} // namespace

// Walks the whole subtree depth-first. Components that are not SettableTooltipClients are skipped,
// but their children are still visited.
void setTooltipRecursively(juce::Component& component, const juce::String& text) {
  if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(&component))
    client->setTooltip(text);
  for (auto* child : component.getChildren())
    setTooltipRecursively(*child, text);
}

PanelView::PanelView(juce::AudioProcessorValueTreeState& parameterTree,
                     PanelDescription panelDescription)
    : tree(parameterTree), description(std::move(panelDescription)) {
  // Sections are stored in description order, so entry i matches layout rectangle i in resized.
  sections.reserve(description.sections.size());
  for (auto& section : description.sections) {
    BuiltSection built;
    built.frame = std::make_unique<ModulePanel>(section.title);
    built.customHeight = section.customHeight;
    if (section.customComponent) {
      // A factory that returns null leaves the section without a custom component. It is then laid
      // out as a control section.
      built.custom = section.customComponent();
      if (built.custom != nullptr)
        built.frame->addAndMakeVisible(*built.custom);
    }
    bool twoLines = false;
    for (auto& control : section.controls) {
      auto component = build(control);
      // A knob's width from preferredWidth already allows for a two-line caption. needsTwoLines
      // then checks whether the one-line caption plus 12 pixels of padding overflows that width.
      const int32_t width = widthFor(component.get());
      if (auto* knob = dynamic_cast<Knob*>(component.get()))
        twoLines = twoLines || knob->needsTwoLines(width);
      // build returns null for an unknown kind. The entry is still kept, so counts and ids include
      // it; resized gives it width but places nothing.
      if (component != nullptr)
        built.frame->addAndMakeVisible(*component);
      built.controls.push_back({control.id, width, std::move(component)});
    }
    // A caption on two lines gives every knob of its section two, so the dials line up.
    if (twoLines)
      for (auto& builtControl : built.controls)
        if (auto* knob = dynamic_cast<Knob*>(builtControl.component.get()))
          knob->setTwoLineCaption(true);
    addAndMakeVisible(*built.frame);
    sections.push_back(std::move(built));
  }
}

PanelView::~PanelView() = default;

// The control is taken non-const because a button's onClick is moved out of it.
std::unique_ptr<juce::Component> PanelView::build(Control& control) {
  switch (control.kind) {
  case ControlKind::parameter:
    if (auto* parameter = tree.getParameter(control.id))
      return buildParameter(*parameter, control);
    // An unknown id shows "? " plus the id in a text display instead, and is counted for
    // getNumUnresolvedControls.
    ++unresolvedCount;
    return std::make_unique<Lcd>("? " + control.id);
  case ControlKind::levelMeter:
    return std::make_unique<Meter>(Meter::Style::level, control.valueSource, control.displayName);
  case ControlKind::reductionMeter:
    return std::make_unique<Meter>(Meter::Style::reduction, control.valueSource,
                                   control.displayName);
  case ControlKind::text:
    return std::make_unique<Lcd>(control.displayName);
  case ControlKind::button: {
    auto button = std::make_unique<juce::TextButton>(control.displayName);
    button->onClick = std::move(control.onClick);
    return button;
  }
  case ControlKind::status:
    return std::make_unique<StatusText>(control.statusSource);
  }
  return nullptr; // a kind this version does not know
}

// Every check is a dynamic_cast, so a null component falls through all of them and gets the knob
// width of 72.
int32_t PanelView::widthFor(const juce::Component* component) {
  if (auto* choice = dynamic_cast<const Choice*>(component))
    return choice->preferredWidth(choiceWidth);
  if (dynamic_cast<const Switch*>(component) != nullptr)
    return switchWidth;
  if (dynamic_cast<const Meter*>(component) != nullptr)
    return meterWidth;
  if (dynamic_cast<const Lcd*>(component) != nullptr ||
      dynamic_cast<const juce::TextButton*>(component) != nullptr)
    return textWidth;
  if (dynamic_cast<const StatusText*>(component) != nullptr)
    return statusWidth;
  if (auto* knob = dynamic_cast<const Knob*>(component))
    return knob->preferredWidth(knobWidth);
  return knobWidth;
}

size_t PanelView::getNumControls() const noexcept {
  size_t count = 0;
  for (const auto& section : sections)
    count += section.controls.size();
  return count;
}

// A linear search in section order, then control order; the first match wins. The match can be a
// null component.
juce::Component* PanelView::findControl(const juce::String& id) const {
  for (const auto& section : sections)
    for (const auto& control : section.controls)
      if (control.id == id)
        return control.component.get();
  return nullptr;
}

// Re-planned from the stored widths on every call; nothing is cached.
PanelLayout PanelView::planLayout() const {
  std::vector<SectionShape> shapes;
  shapes.reserve(sections.size());
  for (const auto& section : sections) {
    SectionShape shape;
    shape.custom = section.custom != nullptr;
    shape.customHeight = section.customHeight;
    for (const auto& control : section.controls)
      shape.controlsWidth += control.width;
    shapes.push_back(shape);
  }
  return ui::planLayout(shapes);
}

int PanelView::getPreferredWidth() const {
  return planLayout().preferredWidth;
}

int PanelView::getPreferredHeight() const {
  return planLayout().preferredHeight;
}

void PanelView::resized() {
  const auto layout = planLayout();
  for (size_t i = 0; i < sections.size(); ++i) {
    auto& section = sections[i];
    // Layout rectangles start at 0, 0, so each one is shifted by the outer margin.
    section.frame->setBounds(layout.sections[i].translated(kMargin, kMargin));
    const auto content = section.frame->getContentArea();
    if (section.custom != nullptr) {
      section.custom->setBounds(content);
      continue;
    }
    int x = content.getX();
    int remaining = content.getWidth();
    for (auto& control : section.controls) {
      // Widths are clipped to what is left of the content. Content 200 wide with three 72-pixel
      // slots gives widths of 72, 72 and 56; any later slots get 0.
      const int width = std::min(control.width, remaining);
      // Buttons keep a height of 26 pixels, centred vertically and inset 4 at each side. Other
      // controls fill the full height of their slot.
      if (auto* button = dynamic_cast<juce::TextButton*>(control.component.get()))
        button->setBounds(x + 4, content.getY() + (content.getHeight() - kButtonHeight) / 2,
                          std::max(0, width - 8), kButtonHeight);
      else if (control.component != nullptr)
        control.component->setBounds(x, content.getY(), width, content.getHeight());
      x += width;
      remaining -= width;
    }
  }
}

void PanelView::paint(juce::Graphics& g) {
  // Draws only for a panel with no sections; otherwise the frames paint everything.
  if (!sections.empty())
    return;
  g.setColour(theme::textSecondary);
  g.setFont(compat::font(13.0f));
  g.drawFittedText(juce::translate("No parameters."), getLocalBounds(),
                   juce::Justification::centred, 2);
}

} // namespace norva::foundation::ui
