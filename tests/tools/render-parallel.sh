#!/usr/bin/env bash
# Runs the GNU parallel recipe of docs/batch.md: the collection split into shards, each shard a
# batch of its own on whichever machine is free, with a manifest of its own; the manifests
# merged at the end. The outputs and the merged manifest must equal one batch on one machine.
# Machines: NORVA_PARALLEL_HOSTS (parallel's --sshlogin list, default ":" for this machine
# without SSH) and NORVA_PARALLEL_SSH (the ssh command, default "ssh"); the scratch folder
# must be the same path on every machine (a shared folder, or this machine over SSH).
#
#   render-parallel.sh <norva-corvel-render> <song.mid>
set -euo pipefail
render="$1"
song="$2"
hosts="${NORVA_PARALLEL_HOSTS:-:}"
ssh_command="${NORVA_PARALLEL_SSH:-ssh}"
if ! command -v parallel >/dev/null; then
  echo "render-parallel: GNU parallel is not installed (apt install parallel)"
  exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() { echo "render-parallel: $*" >&2; exit 1; }
mkdir -p collection/a collection/b
for name in one two three; do cp "$song" "collection/a/$name.mid"; done
for name in four five; do cp "$song" "collection/b/$name.midi"; done

# The recipe: 4 shards over the machines, one shard at a time on each, 2 jobs within a shard.
shards=4
parallel --will-cite --ssh "$ssh_command" -S "$hosts" --jobs 1 --wd "$PWD" \
  "$render" collection --output-dir out -j 2 --max-tail 1 \
  --shard {}/$shards --manifest out/manifest-{}.csv ::: $(seq $shards) >parallel.log ||
  fail "a shard failed: $(cat parallel.log)"
{
  head -n 1 out/manifest-1.csv
  tail -q -n +2 out/manifest-*.csv
} >out/manifest.csv

# The same batch on this machine alone.
"$render" collection --output-dir alone -j 2 --max-tail 1 >/dev/null
for output in a/one.wav a/two.wav a/three.wav b/four.wav b/five.wav; do
  cmp -s "alone/$output" "out/$output" || fail "out/$output differs from one machine's"
done
# The merged manifest lists the same outputs with the same values, render times aside.
columns() { /usr/bin/python3 -c '
import csv, sys
rows = sorted(csv.reader(open(sys.argv[1], newline="")))
for row in rows: print(row[:4] + row[5:])' "$1"; }
[[ "$(columns out/manifest.csv)" == "$(columns alone/manifest.csv)" ]] ||
  fail "the merged manifest differs: $(diff <(columns out/manifest.csv) <(columns alone/manifest.csv))"
echo "render-parallel: $shards shards over '$hosts' gave the same outputs and manifest as one machine"
