// Messages with values: named placeholders and singular/plural choice.
#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <span>

namespace norva::foundation::i18n {

// A value for the placeholder {name} of a message.
struct Placeholder {
  const char* name = ""; // without braces
  juce::String value;    // inserted as it stands
};

// Replaces every "{name}" of each placeholder, in list order and case-sensitively, by its
// value. Placeholders without a value stay as they are. Translate the text first.
juce::String format(const juce::String& text, std::span<const Placeholder> placeholders);

// format() for a braced list of placeholders.
juce::String format(const juce::String& text, std::initializer_list<Placeholder> placeholders);

// The translated singular text when count is 1, else the translated plural text, with
// {count} replaced by count in decimal.
juce::String plural(int count, const juce::String& singular, const juce::String& pluralText);

} // namespace norva::foundation::i18n
