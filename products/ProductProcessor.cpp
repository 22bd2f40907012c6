#include "products/ProductProcessor.h"

#include "plugins/i18n/LanguageSetting.h"
#include "plugins/i18n/SharedSettings.h"
#include "plugins/i18n/Translator.h"
#include "products/ProductEditor.h"
#include "products/ProductLanguage.h"

namespace norva::products {

ProductProcessor::ProductProcessor(Info product, juce::String id,
                                   juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : plugins::InternalPlugin(std::move(product), std::move(layout)), productId(std::move(id)) {}

ProductProcessor::~ProductProcessor() = default;

juce::StringArray ProductProcessor::getCredits() const {
  return {};
}

juce::AudioProcessorEditor* ProductProcessor::createProductEditor() {
  return new ProductEditor(*this);
}

juce::AudioProcessorEditor* ProductProcessor::createEditor() {
  if (followsShared)
    applySharedLanguage(translationTables);
  return createProductEditor();
}

core::Status ProductProcessor::chooseLanguage(plugins::i18n::Language language) {
  using namespace plugins::i18n;
  const auto stored =
      LanguageSetting(SharedSettings(SharedSettings::defaultFile())).choose(language);
  if (!stored.ok())
    return stored;
  if (followsShared)
    Translator::apply(language, translationTables);
  return core::Status::success();
}

void ProductProcessor::followSharedSettings(plugins::i18n::TranslationTables tables) {
  translationTables = std::move(tables);
  followsShared = true;
}

} // namespace norva::products
