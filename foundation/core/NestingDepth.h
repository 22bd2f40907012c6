// Cheap nesting-depth checks run before handing untrusted text to a recursive parser, so
// that a deeply nested file cannot exhaust the stack.
#pragma once

#include <juce_core/juce_core.h>

namespace norva::foundation::core {

// Deepest nesting accepted in user files; real documents stay below 10 levels.
inline constexpr int kMaximumNestingDepth = 256;

// True when the JSON text never nests arrays and objects deeper than maximumDepth
// (brackets inside strings do not count).
bool jsonNestingWithin(const juce::String& text, int maximumDepth = kMaximumNestingDepth);

// True when the XML text never nests elements deeper than maximumDepth (comments, CDATA
// sections, processing instructions, declarations and quoted attribute values do not count).
bool xmlNestingWithin(const juce::String& text, int maximumDepth = kMaximumNestingDepth);

} // namespace norva::foundation::core
