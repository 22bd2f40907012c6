#!/usr/bin/env bash
# Builds the tests that run threads against each other with ThreadSanitizer in build-tsan/
# (-DNORVA_SANITIZE=thread: the project's code instrumented, the framework's modules as in the
# release build) and runs those tests: sixteen instances on four audio threads with their
# windows opening and closing, the mode designer's worker, the song hand-over, the on-screen
# keyboard's queue, the processor's audio thread against presets loaded from another thread,
# and the library's background scan. Any race reported ends the test, so it fails. Extra
# arguments go to every test program.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVA_SANITIZE=thread \
  -DNORVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan --parallel "$jobs" --target piano_engine_tests piano_midi_tests \
  piano_processor_tests piano_ui_tests
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
cd build-tsan/tests
./piano_engine_tests --gtest_filter='KeyModeLibrary.*' "$@"
./piano_midi_tests --gtest_filter='MidiPlayerHandOver.*:LibraryScanTest.*Background*' "$@"
./piano_processor_tests \
  --gtest_filter='KeyboardQueue.*:Rates/PianoProcessorRealtimeTest.*/48000' "$@"
./piano_ui_tests --gtest_filter='ManyInstances.*:Editor.*Audio*' "$@"
