#!/usr/bin/env bash
# Runs norva-corvel-render as a user does on each kind of output path, in a scratch folder:
# a new file, a symbolic link, a FIFO, standard output, /dev/null, a folder and a socket; and
# checks that a song longer than --max-length or a file of an unknown type is refused before
# anything is written.
#
#   render-output.sh <norva-corvel-render> <song.mid>
set -euo pipefail
render="$1"
song="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
fail() { echo "render-output: $*" >&2; exit 1; }
run() { "$render" "$song" --max-tail 1 "$@"; }

run -o reference.wav >/dev/null

# A symbolic link: its target is written, the link stays.
echo old >target.wav
ln -s target.wav link.wav
run -o link.wav >/dev/null
[[ -L link.wav ]] || fail "the link was replaced"
cmp -s target.wav reference.wav || fail "the link's target does not hold the rendering"

# A FIFO: a reader gets the whole file; the FIFO stays.
mkfifo pipe.wav
cat pipe.wav >from-fifo.wav &
reader=$!
run -o pipe.wav >/dev/null
wait "$reader"
[[ -p pipe.wav ]] || fail "the FIFO was replaced"
cmp -s from-fifo.wav reference.wav || fail "the FIFO's reader did not get the rendering"

# Standard output: the same WAV stream, the summary on stderr.
run -o - >from-stdout.wav 2>summary.txt
cmp -s from-stdout.wav reference.wav || fail "standard output did not get the rendering"
grep -q "standard output" summary.txt || fail "no summary on stderr"

# /dev/null stays a device.
run -o /dev/null >/dev/null
[[ -c /dev/null ]] || fail "/dev/null is no longer a device"

# Refused with one line, nothing written: a folder, a socket, an unknown type, a song longer
# than --max-length.
mkdir folder.wav
/usr/bin/python3 -c "import socket; socket.socket(socket.AF_UNIX).bind('socket.wav')"
expect_refusal() { # pattern args...
  local pattern="$1"
  shift
  if "$render" "$song" "$@" >out.txt 2>err.txt; then fail "$* was not refused"; fi
  [[ "$(wc -l <err.txt)" -eq 1 ]] || fail "$*: not one line: $(cat err.txt)"
  grep -q -- "$pattern" err.txt || fail "$*: unexpected message: $(cat err.txt)"
}
expect_refusal "is a folder" -o folder.wav
expect_refusal "is a socket" -o socket.wav
expect_refusal ".wav, .flac or .ogg" -o song.mp3
expect_refusal "longer than --max-length 1.0 s" --max-length 1 -o long.wav
[[ ! -e song.mp3 && ! -e long.wav ]] || fail "a refused rendering left a file"
[[ -d folder.wav && -S socket.wav ]] || fail "a refused output was touched"
if ls -A | grep -q '^\.'; then fail "temporary files left: $(ls -A)"; fi
echo "render-output: file, link, FIFO, standard output and /dev/null written; refusals clean"
