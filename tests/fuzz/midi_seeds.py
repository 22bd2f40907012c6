#!/usr/bin/env python3
"""Writes the hand-made seed files of the MIDI corpus (tests/piano/midi/corpus/midi/seed-*.mid):
good files of each kind and the damaged shapes the reader must survive."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "piano", "midi", "corpus", "midi")
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "common"))
from smf import vlq  # noqa: E402


def track(*events, length=None):
    body = b"".join(vlq(delta) + bytes(raw) for delta, raw in events)
    return b"MTrk" + struct.pack(">I", len(body) if length is None else length) + body


def smf(division, *tracks, fmt=None):
    fmt = (0 if len(tracks) == 1 else 1) if fmt is None else fmt
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)


END = (0, [0xFF, 0x2F, 0x00])


def tempo(delta, us):
    return (delta, [0xFF, 0x51, 0x03, us >> 16 & 0xFF, us >> 8 & 0xFF, us & 0xFF])


def timesig(delta, num, exp):
    return (delta, [0xFF, 0x58, 0x04, num, exp, 24, 8])


def note(key, length=480, vel=80, ch=0):
    return [(0, [0x90 | ch, key, vel]), (length, [0x80 | ch, key, 0])]


scale = [e for k in (60, 62, 64, 65, 67) for e in note(k)]
seeds = {
    "type0": smf(480, track(*scale, END)),
    "type1-tempo-map": smf(480, track(tempo(0, 600000), tempo(960, 400000), END),
                           track(*scale, END)),
    "tempo-at-zero-in-several-tracks": smf(
        96, track(tempo(0, 600000), END), track(tempo(0, 300000), *note(60, 96), END),
        track(tempo(0, 450000), (0, [0xB0, 64, 127]), *note(64, 192), END)),
    "smpte-25fps": smf(0xE728, track(tempo(0, 1000000), *note(60, 1000), END)),
    "smpte-zero-ticks": smf(0xE200, track(*note(60, 30), END)),
    "time-signatures": smf(480, track(timesig(0, 3, 2), timesig(5760, 6, 3),
                                      timesig(0, 0, 2), timesig(0, 5, 250), END),
                           track(*note(60, 8640), END)),
    "running-status-across-tracks": smf(
        480, track((0, [0x90, 60, 90]), (480, [60, 0]), (0, [0x90, 62, 90])),
        track((0, [64, 90]), (480, [64, 0]), END)),
    "truncated": smf(480, track(*scale, END))[:-7],
    "huge-track-length": smf(480, track(*scale, END, length=0x7FFFFFF0)),
    "huge-delta": smf(1, track((0, [0x90, 60, 90]), (0x0FFFFFFF, [0x80, 60, 0]), END)),
    "short-tempo-meta": smf(480, track((0, [0xFF, 0x51, 0x01, 0x07]), tempo(0, 0),
                                       *note(60), END)),
    "meta-length-past-end": smf(480, track(*note(60), (0, [0xFF, 0x51, 0x7F, 0x01]))),
    "sysex-and-system": smf(480, track((0, [0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7]),
                                       (0, [0xF8]), (0, [0xF7, 0x01]), *note(60), END)),
    "controllers-only": smf(480, track((0, [0xB0, 64, 127]), (480, [0xB0, 64, 0]), END)),
    "velocity-zero-only": smf(480, track((0, [0x90, 60, 0]), (480, [0x80, 60, 0]), END)),
    "unterminated-notes": smf(480, track((0, [0x90, 60, 90]), (10, [0x90, 60, 90]),
                                         (10, [0x9F, 127, 1]), END)),
    "high-data-bytes": smf(480, track((0, [0x9F, 0xFF, 0x40]), (0, [60, 80]),
                                      (0, [0x90, 62, 0xC0]), (0, [0xB0, 64, 0xFF]),
                                      (0, [0xE0, 0x00, 0xFF]), (0, [0xC0, 0xFF]),
                                      (480, [0x8F, 60, 0]), (0, [0x80, 0xC8, 0]), END)),
    "riff-wrapped": b"RIFF" + struct.pack("<I", 0) + b"RMIDdata" + struct.pack("<I", 0)
                    + smf(480, track(*note(60), END)),
    "not-midi": b"Dear diary, today I played the piano.\n",
    "empty": b"",
}

os.makedirs(OUT, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(OUT, "seed-" + name + ".mid"), "wb") as f:
        f.write(data)
