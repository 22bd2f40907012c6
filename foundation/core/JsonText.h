// Parsing JSON text from files the user (or another program) may have written.
#pragma once

#include <juce_core/juce_core.h>

namespace norva::foundation::core {

// The parsed JSON (an object or an array); void when the text is not JSON. Guards the
// framework's parser against input it mishandles: nesting deeper than kMaximumNestingDepth
// (stack exhaustion) reads as not JSON, and integers beyond the 64-bit range (which would
// overflow its integer reader) are read as the nearest double instead.
juce::var parseUserJson(const juce::String& text);

// The text with every number whose integer digits exceed the 64-bit range rewritten as the
// nearest double ("null" when it is beyond double range); everything else unchanged.
juce::String withWideIntegersAsDoubles(const juce::String& text);

} // namespace norva::foundation::core
