/*
 * Maps the two user-interface languages to and from their two-letter codes and native names; any
 * language that is not German is written as English.
 */
#include "foundation/i18n/Language.h"

namespace norva::foundation::i18n {

juce::String toCode(Language language) {
  return language == Language::german ? "de" : "en";
}

std::optional<Language> fromCode(const juce::String& text) {
  const auto code = text.trim().toLowerCase().substring(0, 2);
  if (code == "en")
    return Language::english;
  if (code == "de")
    return Language::german;
  return std::nullopt;
}

juce::String nativeName(Language language) {
  return language == Language::german ? "Deutsch" : "English";
}

} // namespace norva::foundation::i18n
