// The settings file shared by every Norva program of the user (NorvaKelm/common.json).
#pragma once

#include "foundation/core/Result.h"

#include <juce_core/juce_core.h>

namespace norva::foundation::i18n {

// One JSON object of string members in a file; read afresh on every query.
class SharedSettings {
public:
  // Settings kept in the given file.
  explicit SharedSettings(juce::File settingsFile);

  // The user's shared settings file: NorvaKelm/common.json in the application-data folder.
  static juce::File defaultFile();

  // The settings file.
  const juce::File& getFile() const noexcept { return file; }

  // The parsed JSON of the file; void when the file is missing, unreadable or not JSON.
  juce::var load() const;

  // The member's value as text; empty when the member, the file or a JSON object is missing.
  juce::String getValue(const juce::String& key) const;

  // Sets the member to a string value and rewrites the file atomically, keeping the
  // object's other members. Error 3 when the file cannot be written.
  foundation::core::Status setValue(const juce::String& key, const juce::String& value) const;

private:
  juce::File file;
};

} // namespace norva::foundation::i18n
