// Parsing XML text from files the user may have written or damaged.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace norva::foundation::core {

// True when the text stays within what the framework's XML reader handles safely: nesting
// no deeper than kMaximumNestingDepth, no document type or entity declarations (whose
// expansion the reader does not bound), and no processing instruction other than a leading
// XML declaration (one inside an element followed by text makes the reader loop forever).
bool xmlWithinSafeSubset(const juce::String& text);

// The parsed document element; null when the text is not XML or lies outside the safe
// subset above.
std::unique_ptr<juce::XmlElement> parseUserXml(const juce::String& text);

} // namespace norva::foundation::core
