#!/usr/bin/env bash
# Draws the library graph of docs/architecture.md (docs/architecture-libraries.png) from the
# CMake project: configures a scratch tree with --graphviz, keeps the project's own libraries
# (docs/architecture-graph.cmake) and renders them with Graphviz's dot, which only this script
# needs (Debian package graphviz; not a build dependency).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v dot >/dev/null || { echo "architecture-graph: needs dot (apt-get install graphviz)" >&2; exit 1; }
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp docs/architecture-graph.cmake "$tree/CMakeGraphVizOptions.cmake"
cmake -S . -B "$tree" -G Ninja -DNORVA_BUILD_TESTS=OFF -DNORVA_BUILD_BENCHMARKS=OFF \
  --graphviz="$tree/libraries.dot" >"$tree/configure.log" 2>&1 ||
  { cat "$tree/configure.log" >&2; exit 1; }
# Every library stands above the libraries it links: every edge points down.
sed '/subgraph clusterLegend/,/^}/d' "$tree/libraries.dot" >docs/architecture-libraries.dot
dot -Nfontname=sans -Tpng docs/architecture-libraries.dot -o docs/architecture-libraries.png
echo "docs/architecture-libraries.png"
