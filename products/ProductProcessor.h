// What every shipped Norva product has in common on top of the plug-in base: a product id,
// credits for the about panel, its own editor, and the language shared by all Norva programs.
#pragma once

#include "foundation/InternalPlugin.h"
#include "foundation/core/Result.h"
#include "foundation/i18n/Language.h"
#include "foundation/i18n/TranslationTable.h"

namespace norva::products {

// The base of a product's processor.
class ProductProcessor : public foundation::InternalPlugin {
public:
  // A product with the base's Info and parameter layout and a fixed product id.
  ProductProcessor(Info product, juce::String id,
                   juce::AudioProcessorValueTreeState::ParameterLayout layout);
  ~ProductProcessor() override;

  // The product id, such as "norva-corvel".
  const juce::String& getProductId() const noexcept { return productId; }

  // Credit lines for the about panel; none by default.
  virtual juce::StringArray getCredits() const;
  // The product's editor (the caller owns it); by default the generic ProductEditor.
  virtual juce::AudioProcessorEditor* createProductEditor();

  // Re-applies the shared language when following it (a language chosen in another Norva
  // program takes effect now), then makes the product's editor.
  juce::AudioProcessorEditor* createEditor() override;

  // Stores the language for every Norva program and applies it at once when this processor
  // follows the shared language. Error 3 when the settings cannot be written; the language
  // then stays as it was.
  foundation::core::Status chooseLanguage(foundation::i18n::Language language);

  // Takes over the product's full translation table list and follows the shared language.
  void followSharedSettings(foundation::i18n::TranslationTables tables);

  // True once followSharedSettings was called.
  bool followsSharedLanguage() const noexcept { return followsShared; }
  // The table list given to followSharedSettings; empty before.
  const foundation::i18n::TranslationTables& getTranslationTables() const noexcept {
    return translationTables;
  }

private:
  juce::String productId;
  foundation::i18n::TranslationTables translationTables;
  bool followsShared = false;
};

} // namespace norva::products
