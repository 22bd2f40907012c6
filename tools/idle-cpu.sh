#!/usr/bin/env bash
# Measures what the standalone app costs while nothing sounds: the app runs under Xvfb with
# its window open and audio running through JACK's dummy driver (48 kHz, periods of 512; no
# sound card is needed), nothing is played; after a settling time the CPU time of the app's
# process (user + system, all threads, from /proc/PID/stat) is taken over a window and printed
# as a share of one core. The app gets a settings folder of its own (HOME in a temporary
# folder), so nothing is left in the real one.
#
#   bash tools/idle-cpu.sh [--seconds 30] [--settle 12] [--no-audio] [--runs N] [--app PATH]
#
# Needs a release build (bash tools/build.sh) and the Debian packages jackd2 and xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
settle=12
runs=1
audio=1
app="$PWD/build/products/plugin/NorvaCorvel_artefacts/Release/Standalone/Norva Corvel"
while [[ $# -gt 0 ]]; do
  case "$1" in
  --seconds) seconds="$2"; shift 2 ;;
  --settle) settle="$2"; shift 2 ;;
  --runs) runs="$2"; shift 2 ;;
  --no-audio) audio=0; shift ;;
  --app) app="$2"; shift 2 ;;
  *) echo "idle-cpu: unknown option $1" >&2; exit 2 ;;
  esac
done

[[ -x "$app" ]] || { echo "idle-cpu: missing $app" >&2; exit 1; }
home=$(mktemp -d)
server="norva-idle-$$"
jack_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$jack_pid" ]] && kill "$jack_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# Clock ticks of user + system time of a process.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

if [[ $audio == 1 ]]; then
  JACK_NO_AUDIO_RESERVATION=1 jackd -n "$server" -d dummy -r 48000 -p 512 >/dev/null 2>&1 &
  jack_pid=$!
  sleep 2
fi
hz=$(getconf CLK_TCK)
for ((r = 0; r < runs; ++r)); do
  HOME="$home" JACK_DEFAULT_SERVER="$server" xvfb-run -a "$app" >/dev/null 2>&1 &
  wrapper=$!
  sleep "$settle"
  app_pid=$(pgrep -n -x "Norva Corvel" || pgrep -n -f "Standalone/Norva Corvel")
  start=$(ticks "$app_pid")
  sleep "$seconds"
  end=$(ticks "$app_pid")
  awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" \
    'BEGIN { printf "app CPU while idle: %.2f %% of one core (%d ticks in %d s)\n", 100 * t / hz / s, t, s }'
  if [[ -n "$jack_pid" ]]; then
    # The app's ports on the dummy server show that its audio runs.
    JACK_DEFAULT_SERVER="$server" jack_lsp 2>/dev/null | grep -c "Norva" | sed 's/^/app ports on the JACK server: /'
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$wrapper" 2>/dev/null || true
  app_pid=""
done
