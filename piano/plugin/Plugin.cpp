// The plug-in entry point of the piano: the processor with its window, created in the shared
// language.
#include "piano/plugin/Plugin.h"

#include "piano/plugin/PianoPlugin.h"
#include "products/ProductLanguage.h"

#include <NorvaCorvelTranslations.h>

namespace {

// The piano's own translation tables: the German table embedded from piano/translations.
norva::foundation::i18n::TranslationTables pianoTranslations() {
  int size = 0;
  const char* data = NorvaCorvelTranslations::getNamedResource("de_txt", size);
  if (data == nullptr)
    return {};
  return {norva::foundation::i18n::TranslationTable{norva::foundation::i18n::Language::german, size,
                                                    data}};
}

} // namespace

// Called once by the framework's wrappers to create the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
  return norva::products::createFollowingSharedLanguage<norva::piano::PianoPlugin>(
      pianoTranslations());
}
