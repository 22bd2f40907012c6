#!/usr/bin/env bash
# Builds the project against JUCE 8 in build-juce8/ and runs its tests there: JUCE 8.0.12 is
# installed from the source archive in ../shared/juce (into /opt/juce-8.0.12, or the folder in
# NORVA_JUCE8_PREFIX) when it is not there yet. The golden renders compare with the same
# fixtures as the JUCE 7 build, so the sound must come out bit for bit the same. Extra
# arguments go to ctest (for example -L '^(dsp|piano|foundation|products|tools)$' for the unit
# tests alone).
#
# JUCE 8 is under the AGPLv3 (or a commercial licence): a program built against it and given
# to others carries the AGPLv3's terms. The default build stays on Debian's JUCE 7 (GPLv3).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
installer="${NORVA_JUCE8_INSTALLER:-../shared/juce/install-juce8.sh}"
prefix="${NORVA_JUCE8_PREFIX:-/opt/juce-8.0.12}"
[ -f "$installer" ] || { echo "run-juce8-tests: no JUCE 8 installer at $installer" >&2; exit 1; }
bash "$installer" "$prefix" >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-juce8 -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DNORVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-juce8 --parallel "$jobs"
cd build-juce8
ctest --output-on-failure --parallel "$jobs" --timeout 900 "$@"
