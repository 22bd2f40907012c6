// The user's language choice, stored in the shared settings as the member "language".
#pragma once

#include "foundation/core/Result.h"
#include "foundation/i18n/Language.h"
#include "foundation/i18n/SharedSettings.h"

#include <optional>

namespace norva::foundation::i18n {

// Reads, resolves and stores the language shared by all Norva programs.
class LanguageSetting {
public:
  // The setting kept in the given shared settings.
  explicit LanguageSetting(SharedSettings sharedSettings);

  // The language stored in the settings, if it is a known code.
  std::optional<Language> getChosen() const;

  // The stored language, else the operating system's user language, else English.
  Language resolve() const;

  // The same with a given system language text instead of the operating system's.
  Language resolve(const juce::String& systemLanguage) const;

  // Stores the language's code for every Norva program.
  foundation::core::Status choose(Language language) const;

  // The language of a system language text; English when it is not known.
  static Language fromSystem(const juce::String& text);

private:
  SharedSettings settings;
};

} // namespace norva::foundation::i18n
