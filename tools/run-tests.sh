#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs the unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
cd build
ctest --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)" --timeout 900 "$@"
