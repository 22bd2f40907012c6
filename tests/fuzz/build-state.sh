#!/usr/bin/env bash
# Builds and runs the fuzzer of the plug-in state chunk (libFuzzer with address and
# undefined-behaviour sanitizers). Not part of the normal build.
#
#   tests/fuzz/build-state.sh [seconds]   build, then fuzz for that long (default 180 s)
#
# The JUCE modules are compiled with the same instrumentation, so the fuzzer is guided through
# the framework's XML parser, value trees and the parameter tree too. New interesting inputs
# land in build-fuzz-state/corpus; copy small, distinct ones to tests/plugins/corpus/state_chunk
# by hand (the unit tests replay them).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-180}"
out=build-fuzz-state
mkdir -p "$out/obj" "$out/corpus"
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
objects=()
for module in "${modules[@]}"; do
  compile "$juce/$module/$module.cpp" "$out/obj/$module.o"
  objects+=("$out/obj/$module.o")
done
sources=(plugins/InternalPlugin.cpp plugins/StateChunk.cpp plugins/core/NestingDepth.cpp
         plugins/core/XmlText.cpp
         plugins/presets/PresetState.cpp)
for source in "${sources[@]}"; do
  object="$out/obj/$(basename "${source%.cpp}").o"
  compile "$source" "$object"
  objects+=("$object")
done
compile tests/fuzz/state_chunk_fuzz.cpp "$out/obj/state_chunk_fuzz.o"
libs=($(pkg-config --libs freetype2 fontconfig libpng libjpeg) -lz -lpthread -ldl -lrt)
clang++ "${flags[@]}" -fsanitize=fuzzer "$out/obj/state_chunk_fuzz.o" "${objects[@]}" \
  -o "$out/state_chunk_fuzz" "${libs[@]}"

"$out/state_chunk_fuzz" "$out/corpus" tests/plugins/corpus/state_chunk \
  -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
