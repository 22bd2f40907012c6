// libFuzzer harness: arbitrary bytes as the shared settings file. Reading never changes the
// file; choosing a language afterwards always succeeds, leaves a JSON object whose
// `language` is "de", and keeps every member of an object that was there before.
#include "foundation/i18n/LanguageSetting.h"
#include "foundation/i18n/SharedSettings.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

using norva::fuzz::check;
using norva::fuzz::writeBytes;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const juce::File file =
      juce::File::getSpecialLocation(juce::File::tempDirectory)
          .getChildFile("norva-settings-fuzz-" + juce::String(::getpid()))
          .getChildFile("NorvaKelm")
          .getChildFile("common.json");
  file.getParentDirectory().createDirectory();
  check(writeBytes(file, data, size));

  const norva::foundation::i18n::SharedSettings settings(file);
  const norva::foundation::i18n::LanguageSetting language(settings);
  const auto before = settings.load();
  (void)settings.getValue("language");
  (void)language.resolve("fr");

  juce::MemoryBlock unchanged;
  check(file.loadFileAsData(unchanged));
  check(unchanged.getSize() == size &&
        (size == 0 || std::memcmp(unchanged.getData(), data, size) == 0));

  check(language.choose(norva::foundation::i18n::Language::german).ok());
  const auto after = settings.load();
  check(after.getDynamicObject() != nullptr);
  check(after["language"].toString() == "de");
  check(language.getChosen() == norva::foundation::i18n::Language::german);
  if (auto* old = before.getDynamicObject())
    for (const auto& member : old->getProperties())
      check(after.hasProperty(member.name));
  return 0;
}
