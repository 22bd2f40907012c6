#!/usr/bin/env python3
"""Writes the dense passage of the engine benchmark (bench/piano/engine/engine.cpp,
DensePassage) as a standard MIDI file, so the whole processor can be timed on the same load
with the renderer:
the sustain pedal down, all 88 keys struck within 2 seconds from bass to treble (each key let
go at once, the pedal keeps it ringing), velocities 0.4 + 0.5 * ((k * 37) mod 88) / 88, then
10 seconds of ringing; a last pedal message at 12 s marks the end of the song.

    python3 tools/demo/dense_passage.py /tmp/dense-passage.mid
    build/tools/norva-corvel-render /tmp/dense-passage.mid --max-tail 0 --timing

With --idle SECONDS it writes instead a song of one short, very soft note followed by that
many seconds of nothing, to time the processor while nothing sounds.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from smf import single_track_file  # noqa: E402

TICKS = 480  # ticks per quarter note; at the default 120 bpm one second is 960 ticks
PER_SECOND = 2 * TICKS


def idle(seconds):
    """One soft middle C at the start, then silence until a last pedal-up message."""
    end = round(seconds * PER_SECOND)
    return [(0, 1, bytes([0x90, 60, 1])), (TICKS // 4, 0, bytes([0x80, 60, 0])),
            (end, 2, bytes([0xB0, 64, 0])), (end, 3, bytes([0xFF, 0x2F, 0x00]))]


def dense():
    events = [(0, 0, bytes([0xB0, 64, 127]))]
    for k in range(88):
        tick = round(k * 2.0 / 88.0 * PER_SECOND)
        velocity = 0.4 + 0.5 * ((k * 37) % 88) / 88.0
        # The framework reads a velocity v as v / 127; round to the nearest MIDI value.
        events.append((tick, 1, bytes([0x90, 21 + k, max(1, min(127, round(velocity * 127)))])))
        events.append((tick + 1, 0, bytes([0x80, 21 + k, 64])))
    events.append((12 * PER_SECOND, 2, bytes([0xB0, 64, 127])))
    events.append((12 * PER_SECOND, 3, bytes([0xFF, 0x2F, 0x00])))
    return events


def encode(events):
    ordered = sorted(events, key=lambda e: (e[0], e[1]))
    return single_track_file([(tick, data) for tick, _, data in ordered], TICKS)


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) == 3 and args[0] == "--idle":
        events, output = idle(float(args[1])), args[2]
    elif len(args) == 1:
        events, output = dense(), args[0]
    else:
        sys.exit("usage: dense_passage.py [--idle SECONDS] OUTPUT.mid")
    with open(output, "wb") as f:
        f.write(encode(events))
    print(output)
