/*
 * Gathers the translation tables in this order: the foundation's, the common German table from the
 * binary resource, then the product's own. It then applies the language resolved from the shared
 * settings to a set of tables.
 */
#include "products/ProductLanguage.h"

#include "foundation/i18n/FoundationTranslations.h"
#include "foundation/i18n/LanguageSetting.h"
#include "foundation/i18n/SharedSettings.h"
#include "foundation/i18n/Translator.h"

#include <NorvaProductsCommonTranslations.h>

namespace norva::products {

using foundation::i18n::Language;
using foundation::i18n::TranslationTable;
using foundation::i18n::TranslationTables;

TranslationTables productTranslations(const TranslationTables& productTables) {
  TranslationTables tables = foundation::i18n::foundationTranslations();
  int size = 0;
  // When the resource is absent, its table is simply left out.
  if (const char* data = NorvaProductsCommonTranslations::getNamedResource("de_txt", size))
    tables.push_back(TranslationTable{Language::german, size, data});
  tables.insert(tables.end(), productTables.begin(), productTables.end());
  return tables;
}

Language applySharedLanguage(std::span<const TranslationTable> tables) {
  using namespace foundation::i18n;
  // The language is read from the shared settings' default file, applied to the tables and
  // returned to the caller.
  const auto language = LanguageSetting(SharedSettings(SharedSettings::defaultFile())).resolve();
  Translator::apply(language, tables);
  return language;
}

} // namespace norva::products
