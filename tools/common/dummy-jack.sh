# Sourced by the scripts that run the app or a plug-in host on a JACK server of their own.
#
#   start_dummy_jack LOG [dummy driver options...]
#
# Starts jackd with the dummy driver under one of a few fixed names, waits until it answers,
# exports JACK_DEFAULT_SERVER and sets jack_pid; returns 1 when no server starts. JACK keeps a
# machine-wide table of eight server names in /dev/shm and frees the slot of a server that
# died without stopping only when a server of the same name starts, so the names are reused
# rather than made unique. A table full of dead servers (left by killed runs) is cleared when
# no JACK server is running at all.
start_dummy_jack() {
  local log="$1" attempt name
  shift
  for attempt in 1 2; do
    for name in norva-test-0 norva-test-1 norva-test-2 norva-test-3; do
      if _dummy_jack_runs "$name" "$log" "$@"; then
        export JACK_DEFAULT_SERVER="$name"
        return 0
      fi
    done
    grep -q "Too many servers" "$log" 2>/dev/null && ! pgrep -x 'jackd|jackdbus' >/dev/null &&
      rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* || break
  done
  jack_pid=""
  return 1
}

# Starts a server named $1 (log $2, driver options after) and tells whether it answers
# within 5 s; a server that does not is stopped. A name another run's server holds is skipped:
# its server would answer too, and the caller would play on a server that is not its own and
# stops when that run ends.
_dummy_jack_runs() {
  local name="$1" log="$2"
  shift 2
  JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1 && return 1
  JACK_NO_AUDIO_RESERVATION=1 jackd --no-realtime -n "$name" -d dummy "$@" >"$log" 2>&1 &
  jack_pid=$!
  for _ in $(seq 20); do
    kill -0 "$jack_pid" 2>/dev/null || break
    if JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="$name" jack_lsp >/dev/null 2>&1; then
      # Still ours: a server that lost the name to another exits at once.
      sleep 0.2
      kill -0 "$jack_pid" 2>/dev/null && ! grep -q "already active" "$log" && return 0
      break
    fi
    sleep 0.25
  done
  kill "$jack_pid" 2>/dev/null || true
  wait "$jack_pid" 2>/dev/null || true
  return 1
}
