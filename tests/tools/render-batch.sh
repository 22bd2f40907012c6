#!/usr/bin/env bash
# Runs norva-corvel-render on a folder and a file as a user renders a collection: the
# outputs keep the folder's layout and are the same bytes as single renderings, a damaged
# file is reported in one line while the others go on, a second run skips what is complete,
# changed settings render again, an interrupted run resumes, shards share out the files, and
# the manifest lists every output.
#
#   render-batch.sh <norva-corvel-render> <song.mid>
set -euo pipefail
render="$1"
song="$2"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() { echo "render-batch: $*" >&2; exit 1; }
options=(--max-tail 1 -f 16 --set "volume=-6 dB")

# A collection: nested folders, a name with a comma and quotes, an upper-case extension, a
# file that is not MIDI, a text file among them; and a file given by name.
mkdir -p set/a/b solo
cp "$song" set/one.mid
cp "$song" set/a/two.MIDI
cp "$song" 'set/a/b/with, "quotes".mid'
echo "not MIDI" >set/a/bad.mid
echo "notes" >set/a/readme.txt
cp "$song" solo/four.mid
outputs=(one.wav a/two.wav 'a/b/with, "quotes".wav' four.wav)

# The whole collection, 2 jobs: the damaged file fails in one line, the others are written.
status=0
"$render" set solo/four.mid --output-dir out -j 2 "${options[@]}" >stdout.txt 2>stderr.txt ||
  status=$?
[[ $status -eq 1 ]] || fail "a failed file did not give exit status 1 (got $status)"
[[ "$(wc -l <stderr.txt)" -eq 1 ]] || fail "not one line for the failure: $(cat stderr.txt)"
grep -q "failed: set/a/bad.mid: " stderr.txt || fail "unexpected report: $(cat stderr.txt)"
grep -q "5 files: 0 complete, 5 to render" stdout.txt || fail "unexpected plan: $(cat stdout.txt)"

# Each output is the same, byte for byte, as a single rendering of its file.
inputs=(set/one.mid set/a/two.MIDI 'set/a/b/with, "quotes".mid' solo/four.mid)
for i in "${!inputs[@]}"; do
  "$render" "${inputs[$i]}" -o single.wav "${options[@]}" >/dev/null
  cmp -s single.wav "out/${outputs[$i]}" || fail "out/${outputs[$i]} differs from a single rendering"
done
# FLAC too.
"$render" set/one.mid --output-dir flac --type flac "${options[@]}" >/dev/null
"$render" set/one.mid -o single.flac "${options[@]}" >/dev/null
cmp -s single.flac flac/one.flac || fail "a FLAC output differs from a single rendering"
[[ ! -e out/a/bad.wav && ! -e out/a/readme.wav ]] || fail "an output for a file that is no song"
# Nothing hidden is left but the manifest's lock.
if find out -name '.*' ! -name .manifest.csv.lock | grep -q .; then
  fail "temporary files left: $(find out -name '.*')"
fi

# The manifest: a header and one record per output, read here by Python's own CSV reader.
check_manifest() { # manifest folder expected-count
  /usr/bin/python3 - "$@" <<'PY'
import csv, os, sys
path, folder, expected = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(path, newline="") as f:
    rows = list(csv.DictReader(f))
assert len(rows) == expected, f"{len(rows)} records, expected {expected}"
for row in rows:
    assert os.path.isfile(os.path.join(folder, row["output"])), row
    assert float(row["length_s"]) > 1.0 and float(row["peak_dbfs"]) < 0.0, row
    assert "set:volume=-6 dB" in row["settings"] and row["version"], row
PY
}
check_manifest out/manifest.csv out 4 || fail "the manifest is wrong"
grep -q '"a/b/with, ""quotes"".wav"' out/manifest.csv || fail "a name with a comma is not quoted"

# A second run skips the complete outputs; a deleted output is rendered again.
touch -d "2000-01-01" out/one.wav out/four.wav
rm "out/a/two.wav"
rm set/a/bad.mid
"$render" set solo/four.mid --output-dir out -j 2 "${options[@]}" >stdout.txt ||
  fail "the resumed run failed"
grep -q "4 files: 3 complete, 1 to render" stdout.txt || fail "not resumed: $(cat stdout.txt)"
[[ -n "$(find out/one.wav -not -newermt 2001-01-01)" ]] || fail "a complete output was rendered again"
[[ -f out/a/two.wav ]] || fail "a deleted output was not rendered again"
check_manifest out/manifest.csv out 4 || fail "the manifest after resuming is wrong"

# Other settings make every output incomplete.
cp -r out other
"$render" set solo/four.mid --output-dir other "${options[@]}" --max-tail 2 >stdout.txt
grep -q "4 files: 0 complete, 4 to render" stdout.txt || fail "other settings were taken as complete"

# Interrupted while rendering: no partial output, the manifest lists only what is there, and
# running the same command again completes the batch with the same bytes.
/usr/bin/python3 - <<PY
import sys
sys.path.insert(0, "$here/../../tools/common")
from smf import single_track_file
events = []
for i in range(40):  # 40 chords, a quarter second apart
    for note in (48 + i % 12, 60 + i % 12, 67 + i % 12):
        events.append((i * 240, bytes([0x90, note, 90])))
    for note in (48 + i % 12, 60 + i % 12, 67 + i % 12):
        events.append((i * 240 + 200, bytes([0x80, note, 0])))
events.append((40 * 240, bytes([0xFF, 0x2F, 0])))
open("long.mid", "wb").write(single_track_file(events, 480))
PY
mkdir long
for name in a b c d e f; do cp long.mid "long/$name.mid"; done
"$render" long --output-dir stopped -j 2 "${options[@]}" >stdout.txt 2>stderr.txt &
batch=$!
for _ in $(seq 600); do
  grep -q '^\[1/' stdout.txt && break
  sleep 0.1
done
grep -q '^\[1/' stdout.txt || fail "the interrupted batch finished no file"
# A second batch on the same manifest meanwhile is refused.
status=0
"$render" long --output-dir stopped "${options[@]}" >/dev/null 2>second.txt || status=$?
[[ $status -eq 2 ]] && grep -q "another batch is writing the manifest" second.txt ||
  fail "a second batch on one manifest was not refused: $(cat second.txt)"
kill -TERM "$batch"
status=0
wait "$batch" || status=$?
[[ $status -eq 143 ]] || fail "an interrupted batch gave exit status $status"
grep -q "interrupted" stderr.txt || fail "no word of the interruption: $(cat stderr.txt)"
if find stopped -name '.*' ! -name .manifest.csv.lock | grep -q .; then
  fail "partial files left: $(find stopped -name '.*')"
fi
done_before=$(($(wc -l <stopped/manifest.csv) - 1))
[[ $done_before -ge 1 ]] || fail "the manifest of the interrupted batch lists nothing"
"$render" long --output-dir stopped -j 2 "${options[@]}" >stdout.txt || fail "resuming failed"
grep -q "6 files: $done_before complete" stdout.txt || fail "not resumed: $(cat stdout.txt)"
"$render" long.mid -o single.wav "${options[@]}" >/dev/null
for name in a b c d e f; do
  cmp -s single.wav "stopped/$name.wav" || fail "stopped/$name.wav differs after resuming"
done

# Two shards with manifests of their own make the whole batch.
"$render" set solo/four.mid --output-dir shards --shard 1/2 --manifest shards/m1.csv \
  "${options[@]}" >/dev/null
"$render" set solo/four.mid --output-dir shards --shard 2/2 --manifest shards/m2.csv \
  "${options[@]}" >/dev/null
[[ $(($(wc -l <shards/m1.csv) + $(wc -l <shards/m2.csv))) -eq 6 ]] || fail "shards overlap"
for output in "${outputs[@]}"; do
  cmp -s "out/$output" "shards/$output" || fail "shards/$output differs"
done

# Refused in one line before anything is written: an unknown preset, two files for one
# output, a float FLAC.
expect_refusal() { # pattern args...
  local pattern="$1"
  shift
  status=0
  "$render" "$@" >out.txt 2>err.txt || status=$?
  [[ $status -eq 2 ]] || fail "$* was not refused (status $status)"
  [[ "$(wc -l <err.txt)" -eq 1 ]] || fail "$*: not one line: $(cat err.txt)"
  grep -q -- "$pattern" err.txt || fail "$*: unexpected message: $(cat err.txt)"
}
expect_refusal "unknown preset" set --output-dir refused --preset "No such preset"
expect_refusal "would both be written to 'one.wav'" set set/one.mid --output-dir refused
expect_refusal "FLAC holds 16 or 24-bit" set --output-dir refused --type flac -f float
[[ ! -e refused ]] || fail "a refused batch wrote something"
echo "render-batch: layout, bytes, failure, resume, interruption, shards and refusals as expected"
