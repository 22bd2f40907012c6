// The language every Norva program shares: combining a product's translation tables with the
// foundation's, and installing the language chosen in the shared settings.
#pragma once

#include "foundation/i18n/Language.h"
#include "foundation/i18n/TranslationTable.h"

#include <span>

namespace norva::products {

// The full table list of a product: the foundation's table, the table shared by all
// products, then the product's own tables (later tables win).
foundation::i18n::TranslationTables
productTranslations(const foundation::i18n::TranslationTables& productTables);

// Resolves the language from the shared settings file (else the system's, else English),
// installs its mappings built from the tables, and returns it.
foundation::i18n::Language
applySharedLanguage(std::span<const foundation::i18n::TranslationTable> tables);

// Creates a product processor in the shared language: the language is installed before the
// processor exists, so even its parameter names are made translated; the processor then
// keeps the tables to re-apply the language whenever a window opens. The caller owns the
// result.
template <typename Processor>
Processor* createFollowingSharedLanguage(const foundation::i18n::TranslationTables& productTables) {
  auto tables = productTranslations(productTables);
  applySharedLanguage(tables);
  auto* processor = new Processor();
  processor->followSharedSettings(std::move(tables));
  return processor;
}

} // namespace norva::products
