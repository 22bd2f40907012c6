#!/usr/bin/env bash
# Builds and runs the fuzzers of the preset files and the shared settings file (see
# fuzz-common.sh). Not part of the normal build.
#
#   tests/fuzz/build-presets.sh [seconds]   build, then fuzz each for that long (default 180 s)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/fuzz/fuzz-common.sh
out=build-fuzz-presets
fuzz_build "$out" \
  "juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
   juce_audio_basics juce_audio_processors" \
  "plugins/core/AtomicFile.cpp plugins/core/JsonText.cpp plugins/core/NestingDepth.cpp
   plugins/core/TextFile.cpp plugins/core/XmlText.cpp plugins/i18n/Language.cpp
   plugins/i18n/LanguageSetting.cpp plugins/i18n/SharedSettings.cpp plugins/i18n/Text.cpp
   plugins/presets/PresetManager.cpp plugins/presets/PresetState.cpp" \
  preset_xml settings_json
for harness in preset_xml settings_json; do
  fuzz_run "$out" "$harness" "${1:-180}" 8192 "tests/plugins/corpus/$harness"
done
