#!/usr/bin/env python3
"""Writes the pieces that tools/bench-pieces.sh times, as standard MIDI files in
tools/bench/pieces/: three textures that load the instrument in different ways.

- chorale.mid: a slow four-part chorale in C minor, every chord pedalled (the pedal changes
  with each harmony), about 80 s: many strings ring for a long time, few new strokes.
- toccata.mid: a fast two-hand piece, running sixteenths in both hands at 132 bpm with short
  pedals only at the cadences, about 75 s: many strokes, short notes.
- nocturne.mid: a dense romantic texture, wide left-hand arpeggios over two octaves under a
  right-hand melody in octaves and chords, the pedal held for whole bars, about 80 s.

The notes follow plain harmonic progressions; nothing is chosen to suit the instrument. The
variation of loudness and timing comes from a fixed-seed generator, so the script always
writes the same bytes:

    python3 tools/bench/pieces.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from smf import NOTE_NAMES as NAMES, note_number, single_track_file, vlq  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT = os.path.join(HERE, "pieces")
TICKS = 480  # ticks per quarter note


class Random:
    """A 32-bit xorshift generator with a fixed seed: the same numbers on every run."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 4294967296.0

    def spread(self, width):
        return (self.next() - 0.5) * 2.0 * width


class Score:
    def __init__(self, title, bpm, seed):
        self.events = []  # (tick, order, bytes); order puts note-offs and pedal-ups first
        self.random = Random(seed)
        data = title.encode()
        self.events.append((0, -2, bytes([0xFF, 0x03]) + vlq(len(data)) + data))
        micros = int(round(60_000_000 / bpm))
        self.events.append((0, -1, bytes([0xFF, 0x51, 0x03]) + micros.to_bytes(3, "big")))

    def note(self, tick, key, length, velocity):
        tick = max(0, tick + int(self.random.spread(6)))
        velocity = max(1, min(127, int(round(velocity + self.random.spread(4)))))
        self.events.append((tick, 1, bytes([0x90, key, velocity])))
        self.events.append((tick + max(10, length), 0, bytes([0x80, key, 64])))

    def pedal(self, tick, down):
        self.events.append((tick, 2 if down else 0, bytes([0xB0, 64, 127 if down else 0])))

    def change_pedal(self, tick):
        """Up as the new harmony sounds, down again a moment later."""
        self.pedal(tick, False)
        self.pedal(tick + 60, True)

    def encode(self, end):
        self.events.append((end, 3, bytes([0xFF, 0x2F, 0x00])))
        ordered = sorted(self.events, key=lambda e: (e[0], e[1], e[2]))
        return single_track_file([(tick, data) for tick, _, data in ordered], TICKS)


n = note_number


def keys(text):
    return [n(x) for x in text.split()]


def chorale():
    """Four voices, a half note per chord at 50 bpm, pedal changed with every chord."""
    chords = [
        "C3 G3 Eb4 C5", "Ab2 Ab3 Eb4 C5", "F2 Ab3 C4 C5", "G2 G3 D4 B4",
        "C3 G3 Eb4 C5", "Bb2 F3 D4 Bb4", "Eb3 G3 Eb4 Bb4", "Ab2 Ab3 C4 Ab4",
        "F2 Ab3 C4 F4", "D3 F3 B3 F4", "G2 G3 B3 D4", "C3 G3 C4 Eb4",
        "Eb3 G3 Bb3 Eb4", "Bb2 F3 Bb3 D4", "C3 G3 C4 Eb4", "Ab2 Ab3 C4 F4",
        "D3 F3 Ab3 D4", "G2 F3 G3 B3", "C3 Eb3 G3 C4", "C3 E3 G3 C4",
        "F2 F3 A3 C4", "Bb2 F3 Bb3 D4", "Eb2 G3 Bb3 Eb4", "Ab2 Ab3 C4 Eb4",
        "F2 Ab3 C4 F4", "G2 G3 B3 D4", "C3 G3 C4 Eb4", "F2 F3 Ab3 C4",
        "G2 F3 G3 B3", "C2 C3 E3 G3 C4",
    ]
    score = Score("Chorale in C minor", 50, 0x51A7E)
    half = 2 * TICKS
    score.pedal(0, True)
    tick = 0
    for i, chord in enumerate(chords):
        length = half * (2 if i in (7, 15, 23, len(chords) - 1) else 1)
        score.change_pedal(tick)
        level = 52 + 18 * (i % 8) / 7 - (10 if i >= len(chords) - 3 else 0)
        for voice, key in enumerate(keys(chord)):
            score.note(tick, key, length - 30, level + (6 if voice == len(chord.split()) - 1 else 0))
        tick += length
    score.pedal(tick + TICKS, False)
    return score.encode(tick + 2 * TICKS)


def toccata():
    """Sixteenths in both hands, the hands in contrary motion over a cycle of fifths."""
    roots = ["C", "F", "B", "E", "A", "D", "G", "C", "A", "D", "G", "C",
             "F", "Bb", "Eb", "Ab", "D", "G", "C", "C"]
    minor = {"A", "D", "E", "B"}
    score = Score("Toccata", 132, 0x70CA7A)
    sixteenth = TICKS // 4
    bar = 16 * sixteenth
    tick = 0
    for b, root in enumerate(roots * 2):
        base = NAMES[root[0]] + (-1 if root.endswith("b") else 0)
        third = 3 if root in minor else 4
        triad = [0, third, 7, 12, third + 12, 19, 24, third + 24]
        level = 64 + 16 * ((b % 8) / 7)
        for s in range(16):
            up = triad[s % 8] if (s // 8) % 2 == 0 else triad[7 - s % 8]
            down = triad[7 - s % 8] if (s // 8) % 2 == 0 else triad[s % 8]
            accent = 10 if s % 4 == 0 else 0
            score.note(tick + s * sixteenth, 48 + base + up, sixteenth - 20, level + accent)
            score.note(tick + s * sixteenth, 36 + base + down - 12 * (s % 2), sixteenth - 20,
                       level - 6 + accent)
        if b % 4 == 3:
            score.pedal(tick + 12 * sixteenth, True)
            score.pedal(tick + bar - 10, False)
        tick += bar
    for key in keys("C2 C3 G3 C4 E4 G4 C5"):
        score.note(tick, key, 2 * TICKS, 96)
    return score.encode(tick + 3 * TICKS)


def nocturne():
    """Left-hand arpeggios over two octaves, a right-hand melody in octaves with inner chords,
    the pedal held through every bar."""
    progression = [
        ("Db2", "Db F Ab"), ("Bb1", "Bb Db F"), ("Gb1", "Gb Bb Db"), ("Ab1", "Ab C Eb"),
        ("Db2", "Db F Ab"), ("F1", "F A C"), ("Bb1", "Bb Db F"), ("Eb2", "Eb Gb Bb"),
        ("Ab1", "Ab C Eb"), ("Db2", "Db F Ab"), ("Gb1", "Gb Bb Db"), ("G1", "G Bb Db"),
        ("Ab1", "Ab C Eb"), ("Ab1", "Ab C Eb Gb"), ("Db2", "Db F Ab"), ("Db2", "Db F Ab"),
    ]
    melody = [
        "F5 Eb5 Db5 Ab4", "F5 Gb5 F5 Db5", "Bb5 Ab5 Gb5 Db5", "C5 Eb5 Ab5 C6",
        "Db6 C6 Ab5 F5", "A5 C6 F6 Eb6", "Db6 Bb5 F5 Db5", "Gb5 Bb5 Eb6 Db6",
        "C6 Ab5 Eb5 C5", "Ab5 F5 Db5 F5", "Bb5 Db6 Gb6 F6", "E6 Db6 Bb5 G5",
        "Ab5 C6 Eb6 C6", "Gb6 Eb6 C6 Ab5", "F6 Db6 Ab5 F5", "Db6 Ab5 F5 Db5",
    ]
    score = Score("Nocturne in D flat", 56, 0x0C7E)
    eighth = TICKS // 2
    bar = 8 * eighth
    tick = 0
    for b, ((bass, chord), tune) in enumerate(zip(progression, melody)):
        score.change_pedal(tick)
        low = n(bass)
        names = chord.split()
        pitches = [NAMES[x[0]] + (-1 if x.endswith("b") else 0) for x in names]
        level = 56 + 20 * ((b % 8) / 7)
        # Left hand: bass, then the chord spread over two octaves, up and back.
        figure = [low, low + 12]
        for octave in (3, 4):
            figure += [12 * (octave + 1) + p for p in pitches[:3]]
        figure = figure[:8]
        for i in range(16):
            key = figure[i % 8] if i < 8 else figure[7 - i % 8]
            score.note(tick + i * (bar // 16), key, bar - i * (bar // 16), level - 14)
        # Right hand: the melody in octaves, a chord under every other note.
        for i, note in enumerate(tune.split()):
            key = n(note)
            start = tick + i * (bar // 4)
            score.note(start, key, bar // 4 - 20, level + 8)
            score.note(start, key - 12, bar // 4 - 20, level)
            if i % 2 == 0:
                for p in pitches[:3]:
                    inner = 12 * 5 + p
                    while inner >= key - 12:
                        inner -= 12
                    score.note(start, inner, bar // 2 - 30, level - 10)
        tick += bar
    score.change_pedal(tick)
    for key in keys("Db1 Db2 Ab2 F3 Db4 F4 Ab4 Db5 F5"):
        score.note(tick, key, 2 * bar, 70)
    score.pedal(tick + 3 * bar, False)
    return score.encode(tick + 3 * bar + TICKS)


if __name__ == "__main__":
    os.makedirs(OUTPUT, exist_ok=True)
    for name, build in (("chorale", chorale), ("toccata", toccata), ("nocturne", nocturne)):
        path = os.path.join(OUTPUT, name + ".mid")
        with open(path, "wb") as f:
            f.write(build())
        print(path)
