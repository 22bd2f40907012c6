#!/usr/bin/env bash
# Measures what the standalone app costs while nothing sounds: the app runs under Xvfb with
# its window open and audio running through JACK's dummy driver (48 kHz, periods of 512; no
# sound card is needed), nothing is played; after a settling time the CPU time of the app's
# process (user + system, all threads, from /proc/PID/stat) is taken over a window and printed
# as a share of one core, with the wake-ups of the process (voluntary context switches of all
# its threads) per second, which depend less on how busy the machine is. `--threads` adds the
# same figures for every thread. The app gets a settings folder of its own (HOME in a
# temporary folder), so nothing is left in the real one. `--floor` then runs, for the same
# time, threads that do nothing but wake at the app's measured rate (tools/bench/wakeup-floor.c):
# what the wake-ups alone cost on this machine.
#
#   bash tools/idle-cpu.sh [--seconds 30] [--settle 12] [--no-audio] [--runs N] [--threads]
#                          [--floor] [--app PATH]
#
# Needs a release build (bash tools/build.sh), the Debian packages jackd2 and xvfb, and gcc
# for --floor.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=30
settle=12
runs=1
audio=1
threads=0
floor=0
app="$PWD/build/targets/NorvaCorvel_artefacts/Release/Standalone/Norva Corvel"
while [[ $# -gt 0 ]]; do
  case "$1" in
  --seconds) seconds="$2"; shift 2 ;;
  --settle) settle="$2"; shift 2 ;;
  --runs) runs="$2"; shift 2 ;;
  --no-audio) audio=0; shift ;;
  --threads) threads=1; shift ;;
  --floor) floor=1; shift ;;
  --app) app="$2"; shift 2 ;;
  *) echo "idle-cpu: unknown option $1" >&2; exit 2 ;;
  esac
done

[[ -x "$app" ]] || { echo "idle-cpu: missing $app" >&2; exit 1; }
home=$(mktemp -d)
jack_pid=""
app_pid=""
wrapper=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  if [[ -n "$wrapper" ]]; then
    for pid in $(descendants "$wrapper"); do kill "$pid" 2>/dev/null || true; done
    wait "$wrapper" 2>/dev/null || true
  fi
  [[ -n "$jack_pid" ]] && kill "$jack_pid" 2>/dev/null || true
  [[ -n "$jack_pid" ]] && wait "$jack_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# Clock ticks of user + system time of a process or thread (the name in field 2 may hold
# blanks, so the fields are counted from its closing parenthesis).
ticks() { sed 's/^.*) //' "$1/stat" | awk '{ print $12 + $13 }'; }
# Voluntary context switches of a thread: how often it went to sleep and woke again.
wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' "$1/status"; }
# Every descendant of a process, children first.
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    descendants "$child"
    echo "$child"
  done
}
# The app's process among the descendants of the xvfb-run wrapper, found by its executable,
# so that another copy of the app on the machine is never measured.
descendant_app() {
  local pid
  for pid in $(descendants "$1"); do
    [[ "$(readlink -f "/proc/$pid/exe" 2>/dev/null)" == "$(readlink -f "$app")" ]] && { echo "$pid"; return; }
  done
}
# One line per thread: id, CPU ticks, voluntary context switches, name (the main thread, the
# framework's message thread, is called so; the others carry the names they gave themselves,
# or the app's).
snapshot() {
  local task name
  for task in /proc/"$1"/task/*; do
    name=$(tr ' ' '_' <"$task/comm")
    [[ "${task##*/}" == "$1" ]] && name="message_thread"
    echo "${task##*/} $(ticks "$task") $(wakes "$task") $name"
  done 2>/dev/null
}

if [[ $audio == 1 ]]; then
  source tools/common/dummy-jack.sh
  start_dummy_jack "$home/jackd.log" -r 48000 -p 512 ||
    { echo "idle-cpu: no JACK server starts" >&2; cat "$home/jackd.log" >&2; exit 1; }
else
  export JACK_DEFAULT_SERVER=norva-no-server JACK_NO_START_SERVER=1 # no audio device at all
fi
hz=$(getconf CLK_TCK)
if [[ $floor == 1 ]]; then
  gcc -O2 -pthread tools/bench/wakeup-floor.c -o "$home/wakeup-floor" ||
    { echo "idle-cpu: wakeup-floor.c does not build" >&2; exit 1; }
fi
for ((r = 0; r < runs; ++r)); do
  HOME="$home" xvfb-run -a "$app" >/dev/null 2>&1 &
  wrapper=$!
  sleep "$settle"
  app_pid=$(descendant_app "$wrapper")
  [[ -n "$app_pid" ]] || { echo "idle-cpu: the app did not start" >&2; exit 1; }
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  before=$(snapshot "$app_pid")
  sleep "$seconds"
  after=$(snapshot "$app_pid")
  # Threads present at both ends; a thread that came or went in between is left out.
  report=$(join <(sort <<<"$before") <(sort <<<"$after") |
    awk -v hz="$hz" -v s="$seconds" -v detail="$threads" '
      { t = $5 - $2; w = $6 - $3; cpu += t; wake += w
        if (detail) line[NR] = sprintf("  %-16s %8s %6.2f %%  %7.1f wake-ups/s", $4, $1, 100 * t / hz / s, w / s) }
      END {
        printf "app CPU while idle: %.2f %% of one core (%d ticks in %d s), %.0f wake-ups/s\n",
               100 * cpu / hz / s, cpu, s, wake / s
        for (i = 1; i <= NR; ++i) if (i in line) print line[i]
      }')
  echo "$report"
  echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
  if [[ -n "$jack_pid" ]]; then
    # The app's ports on the dummy server show that its audio runs.
    jack_lsp 2>/dev/null | grep -c "Norva" | sed 's/^/app ports on the JACK server: /' || true
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$wrapper" 2>/dev/null || true
  app_pid=""
  wrapper=""
  if [[ $floor == 1 ]]; then
    rate=$(sed -n 's/^app CPU while idle: .*, \([0-9]*\) wake-ups\/s$/\1/p' <<<"$report")
    if [[ "${rate:-0}" -gt 0 ]]; then
      echo "bare wake-ups at the app's rate: $("$home/wakeup-floor" "$seconds" "$rate")"
    else
      echo "idle-cpu: no wake-up rate measured, no floor run" >&2
    fi
  fi
done
