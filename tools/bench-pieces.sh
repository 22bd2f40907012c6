#!/usr/bin/env bash
# Times real pieces through norva-corvel-render (48 kHz, default settings) and, side by side,
# through FluidSynth playing the FluidR3 General MIDI soundfont, on one core. Prints per piece
# the audio length, the CPU time (user + system, start-up included) of each, the real-time
# factor and the ratio of the two CPU times; each figure is the minimum of several runs. The
# last column is the ratio of the user times alone: FluidSynth reads its 148 MB soundfont into
# memory at start-up, which some virtual machines make cost more system time than others.
#
#   bash tools/bench-pieces.sh [--runs N] [--renderer PATH] [MORE.mid ...]
#
# Needs a release build (bash tools/build.sh) and the Debian packages fluidsynth and
# fluid-soundfont-gm (for measuring only; nothing builds against them).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=3
renderer=build/tools/norva-corvel-render
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
extra=()
while [[ $# -gt 0 ]]; do
  case "$1" in
  --runs) runs="$2"; shift 2 ;;
  --renderer) renderer="$2"; shift 2 ;;
  *) extra+=("$1"); shift ;;
  esac
done

for needed in "$renderer" "$soundfont" /usr/bin/fluidsynth /usr/bin/time; do
  [[ -e "$needed" ]] || { echo "bench-pieces: missing $needed" >&2; exit 1; }
done

pieces=(tools/demo/prelude-in-c.mid tools/bench/pieces/chorale.mid
  tools/bench/pieces/toccata.mid tools/bench/pieces/nocturne.mid "${extra[@]}")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
core=$(($(nproc) - 1)) # one core for every run, the same one

# The CPU time of a command, run pinned to one core: user + system, then user alone (seconds).
cpu_time() {
  /usr/bin/time -f '%U %S' -o "$out/time" taskset -c "$core" "$@" >/dev/null 2>&1
  awk '{ printf "%.3f %.3f", $1 + $2, $1 }' "$out/time"
}

# The smaller of two numbers, the second alone when the first is empty.
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

# The smallest of $runs CPU times of a command, and the smallest of its user times.
best_cpu_time() {
  local best="" user="" t
  for ((r = 0; r < runs; ++r)); do
    t=$(cpu_time "$@")
    best=$(smaller "$best" "${t% *}")
    user=$(smaller "$user" "${t#* }")
  done
  echo "$best $user"
}

# Seconds of audio in a WAV file.
seconds() {
  /usr/bin/python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print("%.1f" % (w.getnframes() / w.getframerate()))' "$1"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg), runs per figure: $runs (minimum)"
printf '%-14s %8s %9s %8s %9s %9s %8s %7s %10s\n' piece audio_s norva_cpu norva_x fluid_s \
  fluid_cpu fluid_x ratio user_ratio
for piece in "${pieces[@]}"; do
  name=$(basename "$piece" .mid)
  read -r norva norva_user < <(best_cpu_time "$renderer" "$piece" -o "$out/$name-norva.wav")
  read -r fluid fluid_user < <(best_cpu_time fluidsynth -ni -F "$out/$name-fluid.wav" "$soundfont" "$piece")
  norva_audio=$(seconds "$out/$name-norva.wav")
  fluid_audio=$(seconds "$out/$name-fluid.wav")
  awk -v n="$name" -v a="$norva_audio" -v c="$norva" -v fa="$fluid_audio" -v fc="$fluid" \
    -v u="$norva_user" -v fu="$fluid_user" \
    'BEGIN { printf "%-14s %8.1f %9.2f %7.1fx %9.1f %9.2f %7.1fx %6.2fx %9.2fx\n", n, a, c, a / c, fa, fc, fa / fc, c / fc, u / fu }'
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
