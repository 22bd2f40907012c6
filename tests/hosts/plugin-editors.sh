#!/usr/bin/env bash
# The plug-ins open the piano's window: the test host shows the VST3 and LV2 editors under
# Xvfb and keeps their pictures (host_tests, *OpensThePianoWindow*), and the LV2 window is
# also shown in a real LV2 host (jalv, on a JACK server of its own with the dummy driver),
# grabbed and checked for the piano's header and knobs (output/editor-lv2-jalv.png).
#
#   plugin-editors.sh <host_tests> <lv2 bundle> <lv2 uri> <output folder>
set -euo pipefail
host_tests="$1"
bundle="$2"
uri="$3"
out="$4"

for tool in xvfb-run xdotool import convert jackd jalv.gtk3; do
  command -v "$tool" >/dev/null || { echo "plugin-editors: $tool is missing (install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$out"

if [[ -z "${NORVA_INSIDE_XVFB:-}" ]]; then
  export NORVA_INSIDE_XVFB=1
  exec xvfb-run --auto-servernum -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi

home="$(mktemp -d)"
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
jack_pid=""
jalv_pid=""
cleanup() {
  [[ -n "$jalv_pid" ]] && kill "$jalv_pid" 2>/dev/null || true
  [[ -n "$jack_pid" ]] && kill "$jack_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

"$host_tests" --gtest_filter='*OpensThePianoWindow*'

source "$(dirname "$0")/../../tools/common/dummy-jack.sh"
start_dummy_jack "$out/jackd.log" -r 48000 -p 256 ||
  { echo "plugin-editors: no JACK server starts" >&2; cat "$out/jackd.log" >&2; exit 1; }
LV2_PATH="$(dirname "$bundle")" jalv.gtk3 "$uri" >"$out/jalv.log" 2>&1 &
jalv_pid=$!
window="$(timeout 60 xdotool search --sync --onlyvisible --name "Norva Corvel" | head -n 1)" ||
  { echo "plugin-editors: jalv shows no window" >&2; cat "$out/jalv.log" >&2; exit 1; }
sleep 4
picture="$out/editor-lv2-jalv.png"
import -window root "$picture"

count() { # pixels of exactly one colour
  convert "$picture" -alpha off -fill black +opaque "$1" -fill white -opaque "$1" \
    -format '%[fx:round(mean*w*h)]' info:
}
header="$(count '#222327')"
accent="$(count '#4f8cff')"
echo "plugin-editors: LV2 window in jalv: $header header and panel pixels, $accent accent pixels"
if ((header < 20000 || accent < 300)); then
  echo "plugin-editors: jalv does not show the piano's window ($picture)" >&2
  exit 1
fi
echo "plugin-editors: both plug-ins open the piano's window (pictures in $out)"
