/*
 * Wraps one shared settings file. The stored "language" code is read afresh on each query; when it
 * is missing or unknown, the system language decides, with English as the last fallback.
 */
#include "foundation/i18n/LanguageSetting.h"

namespace norva::foundation::i18n {

LanguageSetting::LanguageSetting(SharedSettings sharedSettings)
    : settings(std::move(sharedSettings)) {}

std::optional<Language> LanguageSetting::getChosen() const {
  return fromCode(settings.getValue("language"));
}

Language LanguageSetting::resolve() const {
  return resolve(juce::SystemStats::getUserLanguage());
}

Language LanguageSetting::resolve(const juce::String& systemLanguage) const {
  if (const auto chosen = getChosen())
    return *chosen;
  return fromSystem(systemLanguage);
}

foundation::core::Status LanguageSetting::choose(Language language) const {
  return settings.setValue("language", toCode(language));
}

Language LanguageSetting::fromSystem(const juce::String& text) {
  // For example "fr_FR" gives no known language and so English.
  return fromCode(text).value_or(Language::english);
}

} // namespace norva::foundation::i18n
