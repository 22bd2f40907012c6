#!/usr/bin/env bash
# Builds and runs the fuzzer of the Scala scale and keyboard mapping reader (see
# fuzz-common.sh). Not part of the normal build.
#
#   tests/fuzz/build-scala.sh [seconds]   build, then fuzz for that long (default 180 s)
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/fuzz/fuzz-common.sh
out=build-fuzz-scala
fuzz_build "$out" "" \
  "piano/model/ScalaScale.cpp piano/model/Tuning.cpp piano/model/Temperament.cpp piano/model/PianoModel.cpp" \
  scala
fuzz_run "$out" scala "${1:-180}" 4096 tests/piano/model/corpus/scala
