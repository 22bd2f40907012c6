#!/usr/bin/env bash
# The standalone app shows the generic panel of its processor in the family's look: starts it
# under Xvfb (standalone-smoke.sh), keeps the window's picture as panel.png and checks that
# it shows the theme's section frames and the accent of the knobs' value arcs.
#
#   standalone-panel.sh <app> <window title> <output folder>
set -euo pipefail
app="$1"
title="$2"
out="$3"
here="$(cd "$(dirname "$0")" && pwd)"

mkdir -p "$out"
report="$(bash "$here/../../hosts/standalone-smoke.sh" "$app" "$title" "$out")"
echo "$report"
screenshot="$out/standalone.png"
panel="$out/panel.png"

# The window's own area of the screen.
geometry="$(sed -n 's/^window [0-9]* at \([0-9-]*\),\([0-9-]*\), \([0-9]*\)x\([0-9]*\)$/\3x\4+\1+\2/p' <<<"$report")"
if [[ -z "$geometry" ]]; then
  echo "standalone-panel: no window geometry in the smoke test's report" >&2
  exit 1
fi
convert "$screenshot" -crop "$geometry" +repage "$panel"

# Pixels of exactly one colour.
count() {
  convert "$panel" -alpha off -fill black +opaque "$1" -fill white -opaque "$1" \
    -format '%[fx:round(mean*w*h)]' info:
}
frames="$(count '#222327')"   # section frames and the header
accent="$(count '#4f8cff')"   # value arcs
base="$(count '#1a1b1e')"     # the window background between the frames
echo "standalone-panel: $frames frame pixels, $accent accent pixels, $base background pixels"
if (( frames < 20000 || accent < 300 || base < 2000 )); then
  echo "standalone-panel: the window does not show the family's panel ($panel)" >&2
  exit 1
fi
echo "standalone-panel: the panel is shown ($panel)"
