#!/usr/bin/env bash
# Starts the standalone app under Xvfb with a fresh home folder, waits for its window, takes a
# screenshot, then quits it as a user would, with the close button of its title bar, and
# checks that it ended cleanly and stored its state in its settings file. Then starts it again
# with a MIDI file to open and ends it with SIGTERM, and once more with SIGINT (as logout and
# Ctrl+C do): each time the state and the window's place and size are stored as by the button.
#
#   standalone-smoke.sh <app> <window title> <output folder> [<song.mid>]
set -euo pipefail
app="$1"
title="$2"
out="$3"

for tool in xvfb-run Xvfb xauth xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "standalone-smoke: $tool is missing (install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$out"

if [[ -z "${NORVA_INSIDE_XVFB:-}" ]]; then
  export NORVA_INSIDE_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x900x24 -nolisten tcp" bash "$0" "$@"
fi

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
log="$out/standalone.log"
screenshot="$out/standalone.png"
rm -f "$screenshot"

HOME="$home" "$app" >"$log" 2>&1 &
pid=$!

if ! window="$(timeout 60 xdotool search --sync --onlyvisible --name "$title" | head -n 1)"; then
  echo "standalone-smoke: no window titled \"$title\" within 60 s" >&2
  kill -9 "$pid" 2>/dev/null || true
  cat "$log" >&2
  exit 1
fi
# Let it finish painting.
sleep 3
import -window root "$screenshot"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window $window at $X,$Y, ${WIDTH}x${HEIGHT}"

# The close button sits at the right end of the framework's title bar (no window manager runs
# here, so the app draws its own): about 20 pixels from the right edge, 15 from the top.
xdotool mousemove --window "$window" $((WIDTH - 20)) 15 click 1
status=0
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "standalone-smoke: the app did not quit within 30 s of the close button" >&2
  kill -9 "$pid"
  exit 1
fi
wait "$pid" || status=$?
if [[ $status -ne 0 ]]; then
  echo "standalone-smoke: the app ended with status $status" >&2
  cat "$log" >&2
  exit 1
fi

settings="$home/.config/$title.settings"
if ! grep -q "filterState" "$settings" 2>/dev/null; then
  echo "standalone-smoke: no saved state in $settings" >&2
  find "$home" -type f >&2
  exit 1
fi
# A window that shows something: the screenshot is not one flat colour.
spread="$(convert "$screenshot" -format '%[fx:standard_deviation]' info:)"
if ! awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'; then
  echo "standalone-smoke: the screenshot is blank (spread $spread)" >&2
  exit 1
fi

# Ended by a signal: the same state as by the close button, and the window's size.
song="${4:-}"
for sig in TERM INT; do
  rm -rf "$home/.config"
  HOME="$home" "$app" $song >"$log" 2>&1 &
  pid=$!
  timeout 60 xdotool search --sync --onlyvisible --name "$title" >/dev/null ||
    { echo "standalone-smoke: no window before SIG$sig" >&2; kill -9 "$pid"; exit 1; }
  sleep 2
  kill -s "$sig" "$pid"
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "standalone-smoke: the app did not end within 30 s of SIG$sig" >&2
    kill -9 "$pid"
    exit 1
  fi
  status=0
  wait "$pid" || status=$?
  [[ $status -eq 0 ]] || { echo "standalone-smoke: SIG$sig: status $status" >&2; cat "$log" >&2; exit 1; }
  for key in filterState windowX windowY windowWidth windowHeight; do
    grep -q "name=\"$key\"" "$settings" 2>/dev/null ||
      { echo "standalone-smoke: SIG$sig: no $key in $settings" >&2; exit 1; }
  done
done
echo "standalone-smoke: window shown (screenshot $screenshot), quit cleanly by the close button," \
  "SIGTERM and SIGINT, state saved each time"
