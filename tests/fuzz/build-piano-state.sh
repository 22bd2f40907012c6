#!/usr/bin/env bash
# Builds and runs the fuzzer of the piano processor's saved state: the whole instrument built
# with clang, the address and undefined-behaviour sanitizers and libFuzzer's coverage in
# build-fuzz-piano/, seeded with every factory preset's state, cut short and with bits
# flipped (written by the harness itself). Not part of the normal build.
#
#   tests/fuzz/build-piano-state.sh [seconds]   build, then fuzz for that long (default 600 s)
#
# New interesting inputs land in build-fuzz-piano/corpus; copy small, distinct ones to
# tests/piano/processor/corpus/state by hand (the unit tests replay them).
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-fuzz-piano
CC=clang CXX=clang++ cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DNORVA_FUZZ=ON -DNORVA_SANITIZE=address,undefined -DNORVA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$out" --parallel "$(nproc 2>/dev/null || echo 2)" --target piano_state_fuzz
seeds="$out/seeds"
rm -rf "$seeds"
NORVA_WRITE_SEEDS="$PWD/$seeds" "$out/tests/fuzz/piano_state_fuzz"
mkdir -p "$out/corpus" tests/piano/processor/corpus/state
"$out/tests/fuzz/piano_state_fuzz" "$out/corpus" "$seeds" tests/piano/processor/corpus/state \
  -max_total_time="${1:-600}" -max_len=16384 -timeout=10 -rss_limit_mb=4096 \
  -artifact_prefix="$out/" -print_final_stats=1
