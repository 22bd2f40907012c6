/*
 * Fills named placeholders in messages that are already translated, and picks singular or plural
 * wording. The list overload only wraps its items in a span for the span version.
 */
#include "foundation/i18n/Text.h"

namespace norva::foundation::i18n {

juce::String format(const juce::String& text, std::span<const Placeholder> placeholders) {
  auto result = text;
  for (const auto& placeholder : placeholders)
    result = result.replace("{" + juce::String(placeholder.name) + "}", placeholder.value);
  return result;
}

juce::String format(const juce::String& text, std::initializer_list<Placeholder> placeholders) {
  return format(text, std::span<const Placeholder>(placeholders.begin(), placeholders.size()));
}

juce::String plural(int count, const juce::String& singular, const juce::String& pluralText) {
  // For example plural(0, "{count} file", "{count} files") translates the plural text and inserts
  // "0".
  return format(juce::translate(count == 1 ? singular : pluralText),
                {{"count", juce::String(count)}});
}

} // namespace norva::foundation::i18n
