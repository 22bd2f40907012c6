/*
 * Keeps a product's id and editor, and ties the product to the shared language. The language only
 * changes once followSharedSettings has stored the table list and set the flag. After that,
 * createEditor re-applies the shared setting each time an editor opens, and chooseLanguage writes
 * the setting before applying it.
 */
#include "products/ProductProcessor.h"

#include "foundation/i18n/LanguageSetting.h"
#include "foundation/i18n/SharedSettings.h"
#include "foundation/i18n/Translator.h"
#include "products/ProductEditor.h"
#include "products/ProductLanguage.h"

namespace norva::products {

ProductProcessor::ProductProcessor(Info product, juce::String id,
                                   juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : foundation::InternalPlugin(std::move(product), std::move(layout)), productId(std::move(id)) {}

ProductProcessor::~ProductProcessor() = default;

juce::StringArray ProductProcessor::getCredits() const {
  return {};
}

juce::AudioProcessorEditor* ProductProcessor::createProductEditor() {
  return new ProductEditor(*this);
}

juce::AudioProcessorEditor* ProductProcessor::createEditor() {
  // This runs on each open, so a language chosen elsewhere since the last open takes effect now.
  if (followsShared)
    applySharedLanguage(translationTables);
  return createProductEditor();
}

foundation::core::Status ProductProcessor::chooseLanguage(foundation::i18n::Language language) {
  using namespace foundation::i18n;
  const auto stored =
      LanguageSetting(SharedSettings(SharedSettings::defaultFile())).choose(language);
  // Returning here leaves the running language unchanged when the settings file could not be
  // written.
  if (!stored.ok())
    return stored;
  if (followsShared)
    Translator::apply(language, translationTables);
  return foundation::core::Status::success();
}

void ProductProcessor::followSharedSettings(foundation::i18n::TranslationTables tables) {
  translationTables = std::move(tables);
  followsShared = true;
}

} // namespace norva::products
