/*
 * Finds the embedded German table and returns it as the only table, or none when the resource is
 * missing.
 */
#include "foundation/i18n/FoundationTranslations.h"

#include <NorvaFoundationTranslations.h>

namespace norva::foundation::i18n {

TranslationTables foundationTranslations() {
  int size = 0;
  const char* data = NorvaFoundationTranslations::getNamedResource("de_txt", size);
  if (data == nullptr)
    return {};
  return {TranslationTable{Language::german, size, data}};
}

} // namespace norva::foundation::i18n
