#!/usr/bin/env bash
# Installs the build for a user (prefix ~/.local, with a fresh home folder) and for the system
# (a prefix outside the home folder), and checks that the app, the renderer, their manual
# pages, the desktop entry and icon and the plug-ins land where the desktop, man and Linux
# hosts look for them.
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
  "$home/.lv2/norva-corvel.lv2/manifest.ttl" \
  "$home/.lv2/norva-corvel.lv2/dsp.ttl" \
  "$home/.lv2/norva-corvel.lv2/norva-corvel.so" \
  "$home/.local/bin/norva-corvel-render" \
  "$home/.local/share/man/man1/norva-corvel-render.1" \
  "$home/.local/share/man/man1/norva-corvel.1"
[[ -x "$home/.local/bin/norva-corvel" ]] || { echo "install-check: the app is not executable" >&2; exit 1; }
desktop-file-validate "$home/.local/share/applications/norva-corvel.desktop"
grep -q '^Exec=norva-corvel %f$' "$home/.local/share/applications/norva-corvel.desktop"
grep -q '^MimeType=audio/midi;audio/x-midi;$' "$home/.local/share/applications/norva-corvel.desktop"
# The manual pages open as a user opens them, found through the bin folder on PATH.
for page in norva-corvel-render norva-corvel; do
  if command -v man >/dev/null; then
    PATH="$home/.local/bin:$PATH" MANPATH= man -P cat "$page" 2>/dev/null | grep -q "$page" ||
      { echo "install-check: man $page shows nothing" >&2; exit 1; }
  fi
done
PATH="$home/.local/bin:$PATH" MANPATH= man -P cat norva-corvel-render 2>/dev/null | grep -q -- "--max-length" ||
  { echo "install-check: the renderer's manual page lacks its options" >&2; exit 1; }
# Only the current LV2 bundle: an older one under another name would show the plug-in twice.
mkdir -p "$home/.lv2/Norva Corvel.lv2"
HOME="$home" cmake --install "$build" --prefix "$home/.local" >/dev/null
[[ ! -e "$home/.lv2/Norva Corvel.lv2" ]] || { echo "install-check: the old LV2 bundle stayed" >&2; exit 1; }
grep -q '^Icon=norva-corvel$' "$home/.local/share/applications/norva-corvel.desktop"

HOME="$home" cmake --install "$build" --prefix "$system" >/dev/null
expect "$system/bin/norva-corvel" \
  "$system/lib/vst3/Norva Corvel.vst3/Contents/x86_64-linux/Norva Corvel.so" \
  "$system/lib/lv2/norva-corvel.lv2/manifest.ttl" \
  "$system/bin/norva-corvel-render" \
  "$system/share/man/man1/norva-corvel-render.1"
echo "install-check: user and system installs in place"
