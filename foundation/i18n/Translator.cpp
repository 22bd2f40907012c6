/*
 * Joins the embedded tables of one language into one localised-strings text and installs it as the
 * process-wide mappings.
 */
#include "foundation/i18n/Translator.h"

namespace norva::foundation::i18n {

std::unique_ptr<juce::LocalisedStrings>
Translator::build(Language language, std::span<const TranslationTable> tables) {
  if (language == Language::english)
    return nullptr;

  juce::String text;
  for (const auto& table : tables) {
    if (table.language != language)
      continue;
    if (table.data != nullptr && table.size > 0)
      text << juce::String::fromUTF8(table.data, table.size);
    // The line break after each table stops a table without a final newline from running into the
    // first line of the next one.
    text << "\n";
  }
  if (text.trim().isEmpty())
    return nullptr;
  // Case-sensitive keys; a later entry of the same key replaces an earlier one.
  return std::make_unique<juce::LocalisedStrings>(text, false);
}

void Translator::apply(Language language, std::span<const TranslationTable> tables) {
  juce::LocalisedStrings::setCurrentMappings(build(language, tables).release());
}

} // namespace norva::foundation::i18n
