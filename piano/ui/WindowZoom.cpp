/*
 * Pure zoom arithmetic (clamping, fitting to an area, the percent text), plus one remembered zoom
 * for each program key. The zooms are kept in an XML properties file beside the shared settings
 * file. loadZoom and storeZoom each open that file anew, so nothing is cached between calls.
 */
#include "piano/ui/WindowZoom.h"

#include "foundation/i18n/SharedSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

namespace norva::piano::ui {
namespace {

// The file of the window's settings, beside the settings every Norva program shares.
juce::File settingsFile() {
  return foundation::i18n::SharedSettings::defaultFile().getSiblingFile("corvel-window.settings");
}

juce::PropertiesFile::Options options() {
  juce::PropertiesFile::Options made;
  made.storageFormat = juce::PropertiesFile::storeAsXML;
  made.millisecondsBeforeSaving = 0;
  return made;
}

} // namespace

float clampZoom(float zoom) noexcept {
  // A NaN or infinite zoom falls back to 1.0, before std::clamp sees it.
  if (!std::isfinite(zoom))
    return 1.0f;
  return std::clamp(zoom, kMinimumZoom, kMaximumZoom);
}

float fitZoom(juce::Rectangle<int> natural, juce::Rectangle<int> area) noexcept {
  if (natural.isEmpty() || area.isEmpty())
    return 1.0f;
  const float across = static_cast<float>(area.getWidth()) / static_cast<float>(natural.getWidth());
  const float down = static_cast<float>(area.getHeight()) / static_cast<float>(natural.getHeight());
  // The smaller ratio makes both sides fit. For a natural 800 x 600 in 1600 x 900, the ratios are
  // 2.0 and 1.5, giving 1.5. In 500 x 400 the ratios are 0.625 and 0.667, and the zoom is clamped
  // to 0.75.
  return clampZoom(std::min(across, down));
}

juce::String zoomText(float zoom) {
  // For example, 1.25 gives "125 %".
  return juce::String(juce::roundToInt(zoom * 100.0f)) + " %";
}

juce::String programKey() {
  if (juce::JUCEApplicationBase::isStandaloneApp())
    return "app";
  const juce::String host = juce::PluginHostType().getHostDescription();
  // Spaces are removed so the key is one token inside the property name "zoom.<key>".
  return juce::File::createLegalFileName(host).removeCharacters(" ");
}

float loadZoom(const juce::String& program) {
  juce::PropertiesFile file(settingsFile(), options());
  const double stored = file.getDoubleValue("zoom." + program, 0.0);
  // A missing key reads as 0.0, as does any value of zero or below, and means no zoom has been
  // chosen.
  return stored > 0.0 ? clampZoom(static_cast<float>(stored)) : 0.0f;
}

void storeZoom(const juce::String& program, float zoom) {
  // Makes sure the folder exists, so the first save can write the file.
  settingsFile().getParentDirectory().createDirectory();
  juce::PropertiesFile file(settingsFile(), options());
  file.setValue("zoom." + program, static_cast<double>(clampZoom(zoom)));
  (void)file.saveIfNeeded();
}

} // namespace norva::piano::ui
