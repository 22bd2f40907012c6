#!/usr/bin/env python3
"""Writes the bundled demo piece, tools/demo/prelude-in-c.mid: J. S. Bach's Prelude in C
major, BWV 846 (Well-Tempered Clavier, book 1; public domain), as a standard MIDI file with
dynamics, a closing ritardando and legato sustain pedalling (controller 64, changed at each new
harmony, lifted and pressed again as a short ramp, as a pianist's foot does).

Deterministic: the same script always writes the same bytes. Run it again after changing it:

    python3 tools/demo/prelude.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from smf import note_number, single_track_file, vlq  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "prelude-in-c.mid")

TICKS = 480  # ticks per quarter note
SIXTEENTH = TICKS // 4
BAR = 16 * SIXTEENTH

# Note numbers (middle C = 60).
n = note_number


# Bars 1 to 32: five notes per bar. Each half bar: the first note (held for the half bar),
# the second (from the second sixteenth to the end of the half bar) and the upper three as a
# figure of six sixteenths (3 4 5 3 4 5).
CHORDS = [
    "C4 E4 G4 C5 E5", "C4 D4 A4 D5 F5", "B3 D4 G4 D5 F5", "C4 E4 G4 C5 E5",
    "C4 E4 A4 E5 A5", "C4 D4 F#4 A4 D5", "B3 D4 G4 D5 G5", "B3 C4 E4 G4 C5",
    "A3 C4 E4 G4 C5", "D3 A3 D4 F#4 C5", "G3 B3 D4 G4 B4", "G3 Bb3 E4 G4 C#5",
    "F3 A3 D4 A4 D5", "F3 Ab3 D4 F4 B4", "E3 G3 C4 G4 C5", "E3 F3 A3 C4 F4",
    "D3 F3 A3 C4 F4", "G2 D3 G3 B3 F4", "C3 E3 G3 C4 E4", "C3 G3 Bb3 C4 E4",
    "F2 F3 A3 C4 E4", "F#2 C3 A3 C4 Eb4", "Ab2 F3 B3 C4 D4", "G2 F3 G3 B3 D4",
    "G2 E3 G3 C4 E4", "G2 D3 G3 C4 F4", "G2 D3 G3 B3 F4", "G2 Eb3 A3 C4 F#4",
    "G2 E3 G3 C4 G4", "G2 D3 G3 C4 F4", "G2 D3 G3 B3 F4", "C2 C3 G3 Bb3 E4",
]
# Bars 33 and 34 over the tonic pedal: two held notes, then fourteen sixteenths.
CODA = [
    ("C2 C3", "F3 A3 C4 F4 C4 A3 C4 A3 F3 A3 F3 D3 F3 D3"),
    ("C2 B2", "G3 B3 D4 F4 D4 B3 D4 B3 G3 B3 D3 F3 E3 D3"),
]
FINAL = "C2 C3 E4 G4 C5"  # bar 35: the closing chord

# Dynamics: a base loudness (MIDI velocity) per bar, shaped like a performer would: a quiet
# opening, growing through the middle, the long build over the dominant pedal (bars 24 to 31),
# then a diminuendo into the close.
LEVELS = [
    46, 50, 52, 48, 54, 58, 56, 52, 54, 60, 58, 62, 60, 64, 60, 56,
    54, 58, 56, 60, 62, 66, 70, 66, 70, 74, 78, 84, 88, 90, 92, 86,
    74, 62, 56,
]

# Tempo: quarter notes per minute per bar, with a ritardando over the last three bars.
BASE_TEMPO = 66
RITARDANDO = {33: 62, 34: 56, 35: 48}


class Score:
    def __init__(self):
        self.events = []  # (tick, order, bytes); order puts pedal-ups and note-offs first

    def note(self, tick, key, length, velocity):
        velocity = max(1, min(127, int(round(velocity))))
        self.events.append((tick, 1, bytes([0x90, key, velocity])))
        self.events.append((tick + length, 0, bytes([0x80, key, 64])))

    def pedal(self, tick, value, order):
        self.events.append((tick, order, bytes([0xB0, 64, value])))

    def pedal_change(self, tick):
        """Lifts the pedal as the new harmony is struck and presses it again just after, as
        short ramps (a foot takes a few tens of milliseconds), so half positions occur too."""
        for step, value in enumerate((96, 48, 0)):
            self.pedal(tick + step * 8, value, 0 if step == 0 else 2)
        for step, value in enumerate((40, 88, 127)):
            self.pedal(tick + 72 + step * 10, value, 2)

    def tempo(self, tick, bpm):
        micros = int(round(60_000_000 / bpm))
        self.events.append((tick, -1, bytes([0xFF, 0x51, 0x03]) + micros.to_bytes(3, "big")))


def half_bar(score, tick, keys, level, second_half):
    """One half bar of the figure: bass, tenor and the rising three-note figure twice."""
    bass, tenor, a, b, c = keys
    score.note(tick, bass, 8 * SIXTEENTH - 12, level + 6)
    score.note(tick + SIXTEENTH, tenor, 7 * SIXTEENTH - 12, level - 2)
    figure = [a, b, c, a, b, c]
    # The first figure leans towards its top note, the repeat is a little softer.
    shape = [0, 2, 5, -3, -1, 2]
    if second_half:
        shape = [v - 3 for v in shape]
    for i, (key, accent) in enumerate(zip(figure, shape)):
        score.note(tick + (2 + i) * SIXTEENTH, key, SIXTEENTH - 10, level + accent)


def build():
    score = Score()
    score.events.append((0, -2, bytes([0xFF, 0x03]) + vlq(len(TITLE)) + TITLE))
    score.events.append((0, -2, bytes([0xFF, 0x58, 0x04, 4, 2, 24, 8])))
    score.tempo(0, BASE_TEMPO)
    score.pedal(0, 0, 0)

    for bar, chord in enumerate(CHORDS):
        tick = bar * BAR
        keys = [n(x) for x in chord.split()]
        level = LEVELS[bar]
        next_level = LEVELS[bar + 1]
        score.pedal_change(tick)
        half_bar(score, tick, keys, level, False)
        half_bar(score, tick + BAR // 2, keys, (level + next_level) / 2, True)

    for i, (held, run) in enumerate(CODA):
        bar = len(CHORDS) + i
        tick = bar * BAR
        level = LEVELS[bar]
        score.tempo(tick, RITARDANDO[bar + 1])
        score.pedal_change(tick)
        low, tenor = (n(x) for x in held.split())
        score.note(tick, low, BAR - 12, level + 8)
        score.note(tick + SIXTEENTH, tenor, BAR - SIXTEENTH - 12, level)
        keys = [n(x) for x in run.split()]
        for j, key in enumerate(keys):
            # The run falls away towards its end.
            score.note(tick + (2 + j) * SIXTEENTH, key, SIXTEENTH - 10, level + 4 - j * 0.6)

    bar = len(CHORDS) + len(CODA)
    tick = bar * BAR
    score.tempo(tick, RITARDANDO[bar + 1])
    score.pedal_change(tick)
    keys = [n(x) for x in FINAL.split()]
    for j, key in enumerate(keys):
        # A gently spread closing chord, bass first.
        score.note(tick + j * 14, key, BAR - j * 14, LEVELS[bar] + (6 if j == 0 else 0))
    # The pedal comes up after the hands, letting the room close the piece.
    score.pedal(tick + BAR + TICKS // 2, 0, 2)
    end = tick + BAR + TICKS
    score.events.append((end, 3, bytes([0xFF, 0x2F, 0x00])))
    return score


TITLE = b"Prelude in C major, BWV 846 (J. S. Bach)"


def encode(score):
    ordered = sorted(score.events, key=lambda e: (e[0], e[1], e[2]))
    return single_track_file([(tick, data) for tick, _, data in ordered], TICKS)


if __name__ == "__main__":
    with open(OUTPUT, "wb") as f:
        f.write(encode(build()))
    print(OUTPUT)
