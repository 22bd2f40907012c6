#include "foundation/i18n/SharedSettings.h"

#include "foundation/core/AtomicFile.h"
#include "foundation/core/JsonText.h"
#include "foundation/core/TextFile.h"
#include "foundation/i18n/Text.h"

namespace norva::foundation::i18n {

SharedSettings::SharedSettings(juce::File settingsFile) : file(std::move(settingsFile)) {}

juce::File SharedSettings::defaultFile() {
  return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
      .getChildFile("NorvaKelm")
      .getChildFile("common.json");
}

juce::var SharedSettings::load() const {
  const auto text = foundation::core::readTextFile(file);
  return text ? foundation::core::parseUserJson(*text) : juce::var();
}

juce::String SharedSettings::getValue(const juce::String& key) const {
  const auto settings = load();
  if (auto* object = settings.getDynamicObject())
    return object->getProperty(key).toString();
  return {};
}

foundation::core::Status SharedSettings::setValue(const juce::String& key,
                                                  const juce::String& value) const {
  const auto failure = [this] {
    return foundation::core::Error{foundation::core::errorCode::kFileSystem,
                                   format(juce::translate("Could not save settings: {file}"),
                                          {{"file", file.getFullPathName()}})};
  };

  // Start from the file's object; a file that is not a JSON object starts afresh. A file
  // that exists but cannot be read is left alone rather than replaced by a lone member.
  juce::var settings;
  if (file.exists()) {
    const auto text = foundation::core::readTextFile(file);
    if (!text)
      return failure();
    settings = foundation::core::parseUserJson(*text);
  }
  if (!settings.isObject() || settings.getDynamicObject() == nullptr)
    settings = juce::var(new juce::DynamicObject());

  settings.getDynamicObject()->setProperty(key, value);

  const auto folder = file.getParentDirectory();
  if (!folder.isDirectory() && folder.createDirectory().failed())
    return failure();
  // Multi-line JSON, numbers with at most 15 decimals, CR LF line ends.
  if (!foundation::core::writeTextAtomically(file, juce::JSON::toString(settings, false, 15)))
    return failure();
  return foundation::core::Status::success();
}

} // namespace norva::foundation::i18n
