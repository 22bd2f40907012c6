#!/usr/bin/env bash
# Uses the standalone app's window as a person does, under Xvfb with xdotool, and keeps a
# screenshot of every step in the output folder: opens it; rests on a button and sees its
# tooltip; chooses a preset from the menu;
# steps presets; saves a user preset under a typed name and finds its file; switches to German;
# adds a MIDI file to the library, plays it and sees the position move and the instrument
# light up; scrolls the panel, changes the model and sees the panel rebuilt at the same scroll
# position; quits and starts again with the state kept.
#
#   standalone-window.sh <app> <window title> <output folder>
#
# A JACK server of its own (the dummy driver) gives the app an audio device that plays, so the
# player moves; the home folder is a fresh one, so nothing reaches the user's settings.
set -euo pipefail
app="$1"
title="$2"
out="$3"

for tool in xvfb-run Xvfb xauth xdotool import convert compare jackd; do
  command -v "$tool" >/dev/null || { echo "standalone-window: $tool is missing (install-deps.sh)" >&2; exit 1; }
done
mkdir -p "$out"

if [[ -z "${NORVA_INSIDE_XVFB:-}" ]]; then
  export NORVA_INSIDE_XVFB=1
  # 800 lines: the panel is taller than the screen allows, so it scrolls.
  exec xvfb-run --auto-servernum -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" "$@"
fi

home="$(mktemp -d)"
export HOME="$home" XDG_CONFIG_HOME="$home/.config"
app_pid=""
jack_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill -9 "$app_pid" 2>/dev/null || true
  [[ -n "$jack_pid" ]] && kill "$jack_pid" 2>/dev/null || true
  [[ -n "$jack_pid" ]] && wait "$jack_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
rm -f "$out"/*.png

fail() {
  echo "standalone-window: $*" >&2
  [[ -f "$out/app.log" ]] && cat "$out/app.log" >&2
  exit 1
}

source "$(dirname "$0")/../../../tools/common/dummy-jack.sh"
start_dummy_jack "$out/jackd.log" -r 48000 -p 256 ||
  { echo "standalone-window: no JACK server starts" >&2; cat "$out/jackd.log" >&2; exit 1; }

# A piece of 64 quarter notes at 120 BPM, rising through the middle of the keyboard (32 s).
song="$home/songs/Rising Scale.mid"
mkdir -p "$(dirname "$song")"
{
  track=""
  for i in $(seq 0 63); do
    key=$(printf '%02x' $((48 + i % 36)))
    track+="\\x00\\x90\\x$key\\x60\\x83\\x60\\x80\\x$key\\x00"
  done
  track+="\\x00\\xff\\x2f\\x00"
  length=$(printf "$track" | wc -c)
  printf 'MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0'
  printf 'MTrk'
  printf "\\x$(printf '%02x' $((length >> 24 & 255)))\\x$(printf '%02x' $((length >> 16 & 255)))"
  printf "\\x$(printf '%02x' $((length >> 8 & 255)))\\x$(printf '%02x' $((length & 255)))"
  printf "$track"
} >"$song"

# --- Screen helpers -------------------------------------------------------------------------
step=0
shot() { # shot <name>: the whole screen as NN-<name>.png, named in $last
  step=$((step + 1))
  last="$out/$(printf '%02d' "$step")-$1.png"
  xdotool mousemove 1 1 # no button lit by the pointer
  sleep 0.6
  import -window root "$last"
}
colour() { # colour <png> <x> <y>: the pixel as #RRGGBB
  convert "$1" -format "#%[hex:p{$2,$3}]" info: | cut -c1-7
}
differing() { # differing <a.png> <b.png> <x> <y> <w> <h>: pixels that differ in the area
  local crop="${5}x${6}+${3}+${4}"
  convert "$1" -crop "$crop" +repage "$home/a.png"
  convert "$2" -crop "$crop" +repage "$home/b.png"
  compare -metric AE -fuzz 4% "$home/a.png" "$home/b.png" null: 2>&1 | cut -d' ' -f1 || true
}
click() { # click <x> <y> (screen)
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click 1
  sleep 0.5
}

start_app() {
  "$app" >"$out/app.log" 2>&1 &
  app_pid=$!
  window="$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n 1)" ||
    fail "no window titled \"$title\" within 60 s"
  sleep 3
}

# (The awk programs read their whole input: an early exit would fail the pipe.)
# The editor inside the window: its top is the first line of the header's colour below the
# window's title bar; its width reaches to the last pixel of that colour on the line below.
locate_editor() {
  local file="$1"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  ex="" ey=""
  local y
  # The window's own title bar (26 pixels, the framework's default) is drawn in the header's
  # colour too: the search starts below it.
  for y in $(seq $((Y + 26)) $((Y + 106))); do
    if [[ "$(colour "$file" $((X + 12)) "$y")" == "#222327" ]]; then
      ey=$y
      break
    fi
  done
  [[ -n "$ey" ]] || fail "no editor header in the window ($file)"
  ex=$(convert "$file" -crop "${WIDTH}x1+${X}+$((ey + 2))" txt:- |
    awk 'NR > 1 && $3 == "#222327" && !found { split($1, p, /[,:]/); print p[1]; found = 1 }')
  ex=$((X + ex))
  # The run reaches to the last pixel of the header's colour: buttons in the header (the app's
  # Options button) interrupt it.
  ew=$(convert "$file" -crop "${WIDTH}x1+${ex}+$((ey + 2))" txt:- |
    awk 'NR > 1 && $3 == "#222327" { split($1, p, /[,:]/); last = p[1] + 1 }
         END { print last + 0 }')
  [[ "$ew" -gt 700 ]] || fail "editor width $ew at $ex,$ey ($file)"
  eh=$((Y + HEIGHT - ey))
  # The header's layout (the window's own rules).
  transpose_right=$((ex + ew - 16 - 68 - 8))
  # Left of the preset bar: the title, the computer keyboard's octave and a gap (16 + 100 + 76
  # + 16); right of it: a gap, the zoom, the transpose control and the language buttons (8 +
  # 52 + 4 + 172 + 8 + 68 + 16).
  local space=$((ew - 208 - 328)) bar
  bar=$((space < 300 ? space : 300))
  bar_x=$((ex + 208 + (space - bar) / 2))
  bar_w=$bar
  header_y=$((ey + 20))
  band_y=$((ey + 40))
}

# --- Open ------------------------------------------------------------------------------------
start_app
shot open
opened="$last"
locate_editor "$opened"
echo "editor at $ex,$ey, $ew wide, $eh high"
name_x=$((bar_x + 30 + (bar_w - 86) / 2))
# The name inside its box (the focus ring on the box's edge left out).
name_area=("$((bar_x + 34))" "$((ey + 12))" "$((bar_w - 94))" 16)

# --- A tooltip --------------------------------------------------------------------------------
# Resting on the German button shows its tooltip below it (the window's tooltips start when
# the mouse comes over it).
xdotool mousemove $((ex + ew - 34)) "$header_y"
sleep 0.2
xdotool mousemove $((ex + ew - 33)) "$header_y"
sleep 1.6
step=$((step + 1))
last="$out/$(printf '%02d' "$step")-tooltip.png"
import -window root "$last"
[[ "$(differing "$opened" "$last" $((ex + ew - 140)) $((ey + 34)) 140 30)" -gt 100 ]] ||
  fail "no tooltip below the language button ($last)"

# --- A preset from the menu ------------------------------------------------------------------
click "$name_x" "$header_y"
shot preset-menu
menu="$last"
[[ "$(differing "$opened" "$menu" "$((bar_x))" "$((ey + 40))" "$bar_w" 200)" -gt 500 ]] ||
  fail "the preset menu did not open ($menu)"
xdotool key Down
sleep 0.2
xdotool key Return
shot preset-chosen
chosen="$last"
[[ "$(differing "$opened" "$chosen" "${name_area[@]}")" -gt 50 ]] ||
  fail "choosing a preset did not change the name ($chosen)"

# --- Stepping ----------------------------------------------------------------------------------
click $((bar_x + bar_w - 39)) "$header_y"
shot preset-next
next="$last"
[[ "$(differing "$chosen" "$next" "${name_area[@]}")" -gt 50 ]] ||
  fail "the next button did not step ($next)"
click $((bar_x + 13)) "$header_y"
shot preset-previous
back="$last"
[[ "$(differing "$chosen" "$back" "${name_area[@]}")" -lt 20 ]] ||
  fail "previous did not return to the chosen preset ($back)"

# --- Saving a user preset ------------------------------------------------------------------------
click $((bar_x + bar_w - 13)) "$header_y"
xdotool key ctrl+a
xdotool type --delay 40 "Evening Test"
shot preset-name
xdotool key Return
shot preset-saved
saved="$last"
preset_file="$XDG_CONFIG_HOME/NorvaKelm/Norva Corvel/presets/Evening Test.norvapreset"
[[ -f "$preset_file" ]] || { find "$home" -type f >&2; fail "no user preset file $preset_file"; }
grep -q "PARAMETERS" "$preset_file" || fail "the user preset holds no parameters"

# --- German -------------------------------------------------------------------------------------
click $((ex + ew - 33)) "$header_y"
shot german
german="$last"
grep -q '"de"' "$XDG_CONFIG_HOME/NorvaKelm/common.json" || fail "German was not stored"
[[ "$(differing "$saved" "$german" "$((transpose_right - 172))" "$ey" 86 40)" -gt 30 ]] ||
  fail "the transpose caption did not change language ($german)"
[[ "$(differing "$saved" "$german" $((ex + 140)) "$band_y" 400 34)" -gt 100 ]] ||
  fail "the player's title did not change language ($german)"

# --- The library, playing ---------------------------------------------------------------------------
click $((ex + ew - 29)) $((band_y + 19))
shot library-open
opened_library="$last"
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $((Y + HEIGHT - ey)) -gt "$eh" || "$(differing "$german" "$opened_library" "$ex" $((band_y + 68)) "$ew" 100)" -gt 1000 ]] ||
  fail "the library did not open ($opened_library)"
click $((ex + ew - 31)) $((band_y + 68 + 15))
sleep 1
# The framework's own chooser, drawn inside the window in the window's look (600 by 500 pixels,
# in the window's middle), in the home folder: open the folder "songs" (its first row), choose
# the piece (the first row there) and press the open button at the bottom right.
shot file-chooser-open
[[ "$(differing "$opened_library" "$last" $((ex + ew / 2 - 150)) $((ey + 100)) 300 200)" -gt 1000 ]] ||
  fail "the file chooser did not open ($last)"
eval "$(xdotool getwindowgeometry --shell "$window")"
X=$((X + WIDTH / 2 - 300))
Y=$((Y + HEIGHT / 2 - 250))
WIDTH=600
HEIGHT=500
xdotool mousemove $((X + 80)) $((Y + 94))
sleep 0.2
xdotool click --repeat 2 --delay 80 1
sleep 1
click $((X + 80)) $((Y + 94))
shot file-chooser
click $((X + WIDTH - 57)) $((Y + HEIGHT - 24))
sleep 1
library_file="$XDG_CONFIG_HOME/NorvaKelm/Norva Corvel/midi-library.json"
grep -q "Rising Scale.mid" "$library_file" 2>/dev/null || fail "the file was not added to the library"
shot library-added
added="$last"

stopped="$added"
click $((ex + 55)) $((band_y + 19))
sleep 1.5
shot playing
playing="$last"
sleep 1.5
shot playing-later
later="$last"
position_area=("$((ex + 16))" $((band_y + 34)) "$((ew - 32 - 400))" 30)
[[ "$(differing "$playing" "$later" "${position_area[@]}")" -gt 20 ]] ||
  fail "the position did not move while playing ($later)"
view_top=$((band_y + 244))
[[ "$(differing "$stopped" "$playing" "$ex" "$view_top" "$ew" 420)" -gt 200 ]] ||
  fail "the instrument view did not light up while playing ($playing)"
click $((ex + 55)) $((band_y + 19)) # pause

# --- Scrolled, the model changes --------------------------------------------------------------------------
click $((ex + ew - 29)) $((band_y + 19)) # close the library
shot library-closed
top="$last"
xdotool mousemove $((ex + ew / 2)) $((band_y + 68 + 200))
for _ in 1 2; do
  xdotool click 5
  sleep 0.2
done
shot scrolled
scrolled="$last"
view_y=$((band_y + 68))
[[ "$(differing "$top" "$scrolled" "$ex" "$view_y" $((ew - 14)) 60)" -gt 200 ]] ||
  fail "the panel did not scroll ($scrolled)"
# The model's combo box: the panel colour, one pixel of outline, then the input colour.
combo_y=$(convert "$scrolled" -crop "1x$((Y + HEIGHT - view_y))+$((ex + 30))+$view_y" txt:- |
  awk 'NR > 1 { split($1, p, /[,:]/); c[p[2]] = $3 }
       END { for (y = 2; y in c; ++y)
               if (c[y - 2] == "#222327" && c[y - 1] == "#2E2F34" && c[y] == "#151618") { print y; break } }')
[[ -n "$combo_y" ]] || fail "no model box in the scrolled panel ($scrolled)"
click $((ex + 60)) $((view_y + combo_y + 10))
shot model-menu
xdotool key Down
sleep 0.2
xdotool key Return
sleep 1
shot model-changed
rebuilt="$last"
# Rebuilt: the picture changed; at the same place: the top of the view is not the top of
# the panel, and the scroll bar's thumb is where it was.
[[ "$(differing "$scrolled" "$rebuilt" "$ex" "$view_y" "$ew" 400)" -gt 1000 ]] ||
  fail "the panel was not rebuilt for the new model ($rebuilt)"
[[ "$(differing "$top" "$rebuilt" "$ex" "$view_y" $((ew - 14)) 60)" -gt 200 ]] ||
  fail "the rebuilt panel is back at the top ($rebuilt)"
thumb() { # the first line of the scroll bar's thumb below the view's top
  convert "$1" -crop "1x400+$((ex + ew - 6))+$view_y" txt:- |
    awk 'NR > 1 && $3 != "#1A1B1E" && $3 != "#222327" && !found { split($1, p, /[,:]/); print p[2]; found = 1 }'
}
before=$(thumb "$scrolled")
after=$(thumb "$rebuilt")
echo "scroll bar thumb at $before before and $after after the model change"
[[ -n "$before" && -n "$after" && $((before - after)) -le 15 && $((after - before)) -le 15 ]] ||
  fail "the scroll position moved from $before to $after"

# --- Quit and start again ----------------------------------------------------------------------
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 20)) 15 click 1
for _ in $(seq 1 300); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the app did not quit"
wait "$app_pid" || fail "the app ended with an error"
app_pid=""
start_app
shot started-again
again="$last"
locate_editor "$again"
# The header as it was: the preset's name, the transposition and German.
[[ "$(differing "$rebuilt" "$again" "$ex" "$ey" "$ew" 40)" -lt 40 ]] ||
  fail "the header differs after a new start ($again)"
# The library still holds the piece, and the model is still the one chosen: the picture at
# the top of the panel is not the first model's.
grep -q "Rising Scale.mid" "$library_file" || fail "the library lost the piece"
[[ "$(differing "$top" "$again" "$ex" $((band_y + 68)) "$ew" 300)" -gt 1000 ]] ||
  fail "the model was not kept ($again)"
kill -s TERM "$app_pid"
wait "$app_pid" || true
app_pid=""
echo "standalone-window: every step done; screenshots in $out"
