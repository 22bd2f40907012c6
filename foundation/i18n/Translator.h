// Builds the framework's current text mappings from embedded translation tables.
#pragma once

#include "foundation/i18n/TranslationTable.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <span>

namespace norva::foundation::i18n {

// Merges translation tables into juce::LocalisedStrings and installs them.
class Translator {
public:
  // The mappings for a language from the tables of that language, later tables winning;
  // none for English or when no table of the language has any text.
  static std::unique_ptr<juce::LocalisedStrings> build(Language language,
                                                       std::span<const TranslationTable> tables);

  // Installs build(language, tables) as the process-wide mappings (none: English texts).
  static void apply(Language language, std::span<const TranslationTable> tables);
};

} // namespace norva::foundation::i18n
