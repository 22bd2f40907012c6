// The languages of the user interface and their codes.
#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <optional>

namespace norva::foundation::i18n {

// A user-interface language.
enum class Language : int32_t { english = 0, german = 1 };

// Every language, in the order user interfaces offer them.
inline constexpr std::array<Language, 2> kAllLanguages{Language::english, Language::german};

// The two-letter code: "de" for German, "en" otherwise.
juce::String toCode(Language language);

// The language of a code such as "de", "DE", "de_AT" or " de-ch ": the first two letters of
// the trimmed, lower-cased text; none for anything else.
std::optional<Language> fromCode(const juce::String& text);

// The language's name in that language: "Deutsch" or "English".
juce::String nativeName(Language language);

} // namespace norva::foundation::i18n
