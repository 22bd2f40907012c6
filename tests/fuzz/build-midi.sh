#!/usr/bin/env bash
# Builds and runs the fuzzers of MIDI files and of the MIDI library's settings file (see
# fuzz-common.sh). Not part of the normal build.
#
#   tests/fuzz/build-midi.sh [seconds]   build, then fuzz each for that long (default 180 s)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/fuzz/fuzz-common.sh
out=build-fuzz-midi
fuzz_build "$out" "juce_core juce_audio_basics" \
  "piano/midi/MidiSong.cpp piano/midi/MidiLibrary.cpp foundation/core/AtomicFile.cpp foundation/core/JsonText.cpp
   foundation/core/NestingDepth.cpp foundation/core/TextFile.cpp" \
  midi_song midi_library
fuzz_run "$out" midi_song "${1:-180}" 4096 tests/piano/midi/corpus/midi
fuzz_run "$out" midi_library "${1:-180}" 8192 tests/piano/midi/corpus/midi_library
