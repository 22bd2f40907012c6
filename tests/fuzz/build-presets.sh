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
  "foundation/core/AtomicFile.cpp foundation/core/JsonText.cpp foundation/core/NestingDepth.cpp
   foundation/core/TextFile.cpp foundation/core/XmlText.cpp foundation/i18n/Language.cpp
   foundation/i18n/LanguageSetting.cpp foundation/i18n/SharedSettings.cpp foundation/i18n/Text.cpp
   foundation/presets/PresetManager.cpp foundation/presets/PresetState.cpp" \
  preset_xml settings_json
for harness in preset_xml settings_json; do
  fuzz_run "$out" "$harness" "${1:-180}" 8192 "tests/foundation/corpus/$harness"
done
