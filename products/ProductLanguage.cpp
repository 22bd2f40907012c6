#include "products/ProductLanguage.h"

#include "plugins/i18n/FoundationTranslations.h"
#include "plugins/i18n/LanguageSetting.h"
#include "plugins/i18n/SharedSettings.h"
#include "plugins/i18n/Translator.h"

#include <NorvaProductsCommonTranslations.h>

namespace norva::products {

using plugins::i18n::Language;
using plugins::i18n::TranslationTable;
using plugins::i18n::TranslationTables;

TranslationTables productTranslations(const TranslationTables& productTables) {
  TranslationTables tables = plugins::i18n::foundationTranslations();
  int size = 0;
  if (const char* data = NorvaProductsCommonTranslations::getNamedResource("de_txt", size))
    tables.push_back(TranslationTable{Language::german, size, data});
  tables.insert(tables.end(), productTables.begin(), productTables.end());
  return tables;
}

Language applySharedLanguage(std::span<const TranslationTable> tables) {
  using namespace plugins::i18n;
  const auto language = LanguageSetting(SharedSettings(SharedSettings::defaultFile())).resolve();
  Translator::apply(language, tables);
  return language;
}

} // namespace norva::products
