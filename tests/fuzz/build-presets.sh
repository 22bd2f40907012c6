#!/usr/bin/env bash
# Builds and runs the fuzzers of the preset files and the shared settings file (libFuzzer
# with address and undefined-behaviour sanitizers). Not part of the normal build.
#
#   tests/fuzz/build-presets.sh [seconds]   build, then fuzz each for that long (default 180 s)
#
# The JUCE modules are compiled with the same instrumentation, so the fuzzers are guided
# through the framework's XML and JSON parsers and the parameter tree too. New interesting
# inputs land in build-fuzz-presets/corpus-*; copy small, distinct ones to
# tests/plugins/corpus/{preset_xml,settings_json} by hand (the unit tests replay them).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-180}"
out=build-fuzz-presets
mkdir -p "$out/obj" "$out/corpus-preset_xml" "$out/corpus-settings_json"
juce=/usr/share/juce/modules
modules=(juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
         juce_audio_basics juce_audio_processors)
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I. -I"$juce" $(pkg-config --cflags freetype2 fontconfig)
       -DNDEBUG=1 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1
       -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DJUCE_DISPLAY_SPLASH_SCREEN=0
       -DJUCE_MODAL_LOOPS_PERMITTED=0)
for module in "${modules[@]}"; do
  flags+=("-DJUCE_MODULE_AVAILABLE_${module}=1")
done

compile() { # source object
  if [[ ! -f "$2" || "$1" -nt "$2" ]]; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$1" -o "$2"
  fi
}
moduleObjects=()
for module in "${modules[@]}"; do
  compile "$juce/$module/$module.cpp" "$out/obj/$module.o"
  moduleObjects+=("$out/obj/$module.o")
done
sources=(plugins/core/AtomicFile.cpp plugins/core/JsonText.cpp plugins/core/NestingDepth.cpp
         plugins/core/TextFile.cpp plugins/core/XmlText.cpp
         plugins/i18n/Language.cpp plugins/i18n/LanguageSetting.cpp plugins/i18n/SharedSettings.cpp
         plugins/i18n/Text.cpp plugins/presets/PresetManager.cpp plugins/presets/PresetState.cpp)
objects=()
for source in "${sources[@]}"; do
  object="$out/obj/$(basename "${source%.cpp}").o"
  compile "$source" "$object"
  objects+=("$object")
done
libs=($(pkg-config --libs freetype2 fontconfig libpng libjpeg) -lz -lpthread -ldl -lrt)
for fuzzer in preset_xml settings_json; do
  compile "tests/fuzz/${fuzzer}_fuzz.cpp" "$out/obj/${fuzzer}_fuzz.o"
  clang++ "${flags[@]}" -fsanitize=fuzzer "$out/obj/${fuzzer}_fuzz.o" "${objects[@]}" \
    "${moduleObjects[@]}" -o "$out/${fuzzer}_fuzz" "${libs[@]}" 2>&1
done

for fuzzer in preset_xml settings_json; do
  "$out/${fuzzer}_fuzz" "$out/corpus-$fuzzer" "tests/plugins/corpus/$fuzzer" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/" \
    -print_final_stats=1
done
