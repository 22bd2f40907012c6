// The MIDI player panel's icons, as strokes in the unit square.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace norva::piano::ui::icons {

// A bar and a triangle pointing left.
juce::Path previous();
// A triangle pointing right.
juce::Path play();
// Two upright bars.
juce::Path pause();
// A square.
juce::Path stop();
// The previous icon mirrored left to right.
juce::Path next();
// Two arrows chasing each other round.
juce::Path repeat();
// Three bulleted lines.
juce::Path library();
// A metronome's case, pendulum and scale.
juce::Path metronome();
// A plus sign.
juce::Path add();
// A folder.
juce::Path folder();
// A waste bin.
juce::Path remove();

} // namespace norva::piano::ui::icons
