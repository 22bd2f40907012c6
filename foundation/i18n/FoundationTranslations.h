// The embedded translation tables of the plug-in foundation.
#pragma once

#include "foundation/i18n/TranslationTable.h"

namespace norva::foundation::i18n {

// The foundation's tables (the German one), for combining with product tables.
TranslationTables foundationTranslations();

} // namespace norva::foundation::i18n
