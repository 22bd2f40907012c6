// Who takes the mouse wheel inside a scrolling panel: a control, or the panel around it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace norva::foundation::ui {

// Decides, for one control, whether a wheel event turns it or scrolls the panel. A scroll
// gesture (wheel events with no pause longer than kGesturePauseMs between them) that started
// elsewhere stays with the panel, even while the control passes under the pointer. The
// control takes the wheel only when the pointer had rested on it for kRestMs before the
// gesture began, or when Ctrl (Cmd) is held.
class WheelGate {
public:
  // A pause between wheel events longer than this ends a gesture, ms.
  static constexpr double kGesturePauseMs = 400.0;
  // How long the pointer must have been on the control before a gesture, ms.
  static constexpr double kRestMs = 300.0;

  // The pointer came onto the control at `timeMs`.
  void pointerEntered(double timeMs) noexcept;
  // The pointer left the control. A wheel event with no entry seen since (the panel moved
  // the control under a still pointer) counts as the pointer coming on at that moment.
  void pointerLeft() noexcept { inside = false; }
  // A wheel event at `timeMs` reached the control; true when the control should take it.
  bool takesWheel(double timeMs, juce::ModifierKeys modifiers) noexcept;

  // The time of an event in milliseconds, as the gate counts it.
  static double timeOf(const juce::MouseEvent& event) noexcept {
    return static_cast<double>(event.eventTime.toMilliseconds());
  }

private:
  bool inside = false;
  double enteredAt = 0.0;
  double lastWheelAt = -1.0e12;
  double gestureStartedAt = -1.0e12;
};

} // namespace norva::foundation::ui
