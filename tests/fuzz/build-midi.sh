#!/usr/bin/env bash
# Builds and runs the MIDI file fuzzer (see fuzz-common.sh). Not part of the normal build.
#
#   tests/fuzz/build-midi.sh [seconds]   build, then fuzz for that long (default 180 s)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/fuzz/fuzz-common.sh
out=build-fuzz-midi
fuzz_build "$out" "juce_core juce_audio_basics" "piano/MidiSong.cpp" midi_song
fuzz_run "$out" midi_song "${1:-180}" 4096 tests/piano/corpus/midi
