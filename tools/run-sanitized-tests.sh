#!/usr/bin/env bash
# Builds the unit tests with the address and undefined-behaviour sanitizers in build-sanitize/
# (the framework's modules instrumented too) and runs them. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
suites=(dsp_tests piano_model_tests piano_board_tests piano_documents_tests piano_strings_tests
        piano_action_tests piano_engine_tests piano_body_tests piano_midi_tests piano_processor_tests piano_ui_tests
        piano_ui_alone_tests foundation_tests products_tests tools_tests norva-corvel-render boardgen)
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DNORVA_SANITIZE=address,undefined -DNORVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize --parallel "$jobs" --target "${suites[@]}"
cd build-sanitize
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The unit test labels only: the host tests need the plug-ins, which this tree does not build.
ctest --output-on-failure --parallel "$jobs" --timeout 1800 -L '^(dsp|piano|foundation|products|tools)$' "$@"
