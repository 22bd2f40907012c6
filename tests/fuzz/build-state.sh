#!/usr/bin/env bash
# Builds and runs the fuzzer of the plug-in state chunk (see fuzz-common.sh). Not part of the
# normal build.
#
#   tests/fuzz/build-state.sh [seconds]   build, then fuzz for that long (default 180 s)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/fuzz/fuzz-common.sh
out=build-fuzz-state
fuzz_build "$out" \
  "juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
   juce_audio_basics juce_audio_processors" \
  "foundation/InternalPlugin.cpp foundation/StateChunk.cpp foundation/core/NestingDepth.cpp
   foundation/core/XmlText.cpp foundation/presets/PresetState.cpp" \
  state_chunk
fuzz_run "$out" state_chunk "${1:-180}" 16384 tests/foundation/corpus/state_chunk
