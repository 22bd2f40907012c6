#!/usr/bin/env bash
# Runs the checks of .clang-tidy over the JUCE-free synthesis core (dsp/ and piano/ up to the
# engine), using the compile commands of the release build in build/ (built when missing).
# With --all it checks every source of the project instead (the framework's headers make that
# take about ten times as long).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
files="^$root/(dsp|piano/(model|board|strings|action|engine))/(?!documents/)([^/]+/)?[^/]+\.cpp$"
if [[ "${1:-}" == "--all" ]]; then
  files="^$root/(dsp|piano|foundation|products|tools)/.*\.cpp$"
fi
if [[ ! -f build/compile_commands.json ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
jobs=$(nproc 2>/dev/null || echo 2)
"$runner" -p build -j "$jobs" -quiet "$files"
