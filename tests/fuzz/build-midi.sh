#!/usr/bin/env bash
# Builds and runs the MIDI file fuzzer (libFuzzer with address and undefined-behaviour
# sanitizers). Not part of the normal build.
#
#   tests/fuzz/build-midi.sh [seconds]   build, then fuzz for that long (default 180 s)
#
# JUCE's core and audio-basics modules are compiled with the same instrumentation, so the
# fuzzer is guided through the framework's MIDI reader too. New interesting inputs land in
# build-fuzz-midi/corpus; copy small, distinct ones to tests/piano/corpus/midi by hand.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds="${1:-180}"
out=build-fuzz-midi
mkdir -p "$out/obj" "$out/corpus"
juce=/usr/share/juce/modules
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I. -I"$juce" -DNDEBUG=1
       -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1
       -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DJUCE_MODULE_AVAILABLE_juce_core=1
       -DJUCE_MODULE_AVAILABLE_juce_audio_basics=1)

compile() { # source object
  if [[ ! -f "$2" || "$1" -nt "$2" ]]; then
    clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -c "$1" -o "$2"
  fi
}
compile "$juce/juce_core/juce_core.cpp" "$out/obj/juce_core.o"
compile "$juce/juce_audio_basics/juce_audio_basics.cpp" "$out/obj/juce_audio_basics.o"
compile piano/MidiSong.cpp "$out/obj/MidiSong.o"
compile tests/fuzz/midi_song_fuzz.cpp "$out/obj/midi_song_fuzz.o"
clang++ "${flags[@]}" -fsanitize=fuzzer "$out"/obj/*.o -o "$out/midi_song_fuzz" -lz -lpthread -ldl -lrt

"$out/midi_song_fuzz" "$out/corpus" tests/piano/corpus/midi -artifact_prefix="$out/" -max_total_time="$seconds" \
  -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
