#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
mkdir -p out
exec build/tools/norva-corvel-demo --output out/norva-corvel-demo.wav
