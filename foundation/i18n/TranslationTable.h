// An embedded translation table: the text of one language in the localised-strings format.
#pragma once

#include "foundation/i18n/Language.h"

#include <cstdint>
#include <vector>

namespace norva::foundation::i18n {

// One embedded table. Lists of tables are in precedence order: later tables override
// earlier ones for the same English text.
struct TranslationTable {
  Language language = Language::german; // the language the table translates into
  int32_t size = 0;                     // bytes of UTF-8 text, without terminator
  const char* data = nullptr;           // the embedded text; not owned
};

// A list of tables in precedence order.
using TranslationTables = std::vector<TranslationTable>;

} // namespace norva::foundation::i18n
