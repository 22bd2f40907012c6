#!/usr/bin/env bash
# Installs the build for a user (prefix ~/.local, with a fresh home folder) and for the system
# (a prefix outside the home folder), and checks that the app, its desktop entry and icon and
# the plug-ins land where the desktop and Linux hosts look for them.
#
#   install-check.sh <build folder>
set -euo pipefail
build="$1"
home="$(mktemp -d)"
system="$(mktemp -d)"
trap 'rm -rf "$home" "$system"' EXIT

expect() { # path...
  for path in "$@"; do
    [[ -e "$path" ]] || { echo "install-check: missing $path" >&2; exit 1; }
  done
}

HOME="$home" cmake --install "$build" --prefix "$home/.local" >/dev/null
expect "$home/.local/bin/norva-corvel" \
  "$home/.local/share/applications/norva-corvel.desktop" \
  "$home/.local/share/icons/hicolor/256x256/apps/norva-corvel.png" \
  "$home/.local/share/icons/hicolor/scalable/apps/norva-corvel.svg" \
  "$home/.vst3/Norva Corvel.vst3/Contents/x86_64-linux/Norva Corvel.so" \
  "$home/.lv2/Norva Corvel.lv2/manifest.ttl" \
  "$home/.lv2/Norva Corvel.lv2/dsp.ttl" \
  "$home/.lv2/Norva Corvel.lv2/libNorva Corvel.so"
[[ -x "$home/.local/bin/norva-corvel" ]] || { echo "install-check: the app is not executable" >&2; exit 1; }
desktop-file-validate "$home/.local/share/applications/norva-corvel.desktop"
grep -q '^Exec=norva-corvel$' "$home/.local/share/applications/norva-corvel.desktop"
grep -q '^Icon=norva-corvel$' "$home/.local/share/applications/norva-corvel.desktop"

HOME="$home" cmake --install "$build" --prefix "$system" >/dev/null
expect "$system/bin/norva-corvel" \
  "$system/lib/vst3/Norva Corvel.vst3/Contents/x86_64-linux/Norva Corvel.so" \
  "$system/lib/lv2/Norva Corvel.lv2/manifest.ttl"
echo "install-check: user and system installs in place"
