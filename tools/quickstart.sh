#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs the main job: the Norva Corvel
# app when a display is available; otherwise (or with --render) it renders the bundled demo
# piece, Bach's Prelude in C major, to out/prelude-in-c.wav and prints where it went.
set -euo pipefail
cd "$(dirname "$0")/.."

render_only=false
case "${1:-}" in
  --render) render_only=true ;;
  "") ;;
  *) echo "usage: bash tools/quickstart.sh [--render]" >&2; exit 2 ;;
esac

bash tools/install-deps.sh
bash tools/build.sh

app="build/targets/NorvaCorvel_artefacts/Release/Standalone/Norva Corvel"

# Whether an X display can be reached (the app draws through X11, also under XWayland).
has_display() {
  [ -n "${DISPLAY:-}" ] || return 1
  if command -v xdpyinfo >/dev/null 2>&1; then
    xdpyinfo >/dev/null 2>&1
    return
  fi
  case "$DISPLAY" in
    :*) # a local display: its server listens on a socket named after its number
      local number="${DISPLAY#:}"
      [ -S "/tmp/.X11-unix/X${number%%.*}" ] ;;
    *) return 0 ;; # a remote display (such as ssh -X): assume it answers
  esac
}

if ! $render_only && [ -x "$app" ] && has_display; then
  echo "Starting Norva Corvel ($app)"
  exec "$app"
fi

mkdir -p out
$render_only || echo "No display for the app."
echo "Rendering the demo piece: J. S. Bach, Prelude in C major, BWV 846"
build/tools/norva-corvel-render tools/demo/prelude-in-c.mid --output out/prelude-in-c.wav
echo "Listen to it with any audio player, e.g.: aplay out/prelude-in-c.wav"
