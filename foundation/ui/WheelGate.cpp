#include "foundation/ui/WheelGate.h"

namespace norva::foundation::ui {

void WheelGate::pointerEntered(double timeMs) noexcept {
  enteredAt = timeMs;
  inside = true;
}

bool WheelGate::takesWheel(double timeMs, juce::ModifierKeys modifiers) noexcept {
  if (!inside)
    pointerEntered(timeMs);
  // The wheel events the control sees mark the gesture; one that started over the panel
  // is seen here only from the moment the pointer came on, which is too late to count as
  // rest.
  if (timeMs - lastWheelAt > kGesturePauseMs)
    gestureStartedAt = timeMs;
  lastWheelAt = timeMs;
  if (modifiers.isCommandDown())
    return true;
  return gestureStartedAt - enteredAt >= kRestMs;
}

} // namespace norva::foundation::ui
