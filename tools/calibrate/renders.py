"""Renders of the real instrument for the calibration: norva-corvel-render with its default
settings (apart from the model), one stroke per key, held long enough for the decay fits."""
import os
import subprocess
import sys
import tempfile

import numpy as np
import scipy.io.wavfile as wavfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from smf import single_track_file  # noqa: E402

RATE = 48000
HOLD = 3.4  # seconds each key is held: the decay is fitted up to 3 s
SPACING = 4.5  # seconds between strokes


def write_midi(path, notes, velocity):
    """One stroke per note, 960 ticks a second."""
    events = []
    for index, note in enumerate(notes):
        start = int(round(index * SPACING * 960))
        events.append((start, bytes([0x90, note, velocity])))
        events.append((start + int(HOLD * 960), bytes([0x80, note, 0])))
    events.sort(key=lambda e: e[0])
    tempo = (0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))
    end = (events[-1][0], b"\xff\x2f\x00")
    with open(path, "wb") as f:
        f.write(single_track_file([tempo] + events + [end], 480))


def render_strokes(renderer, notes, velocity, model=0, settings=()):
    """Renders one stroke per note at `velocity`; returns {note: mono float array of the
    stroke's SPACING seconds}."""
    with tempfile.TemporaryDirectory() as folder:
        midi = os.path.join(folder, "strokes.mid")
        output = os.path.join(folder, "strokes.wav")
        write_midi(midi, notes, velocity)
        command = ["nice", "-n", "10", renderer, midi, "-o", output, "-f", "float", "-r",
                   str(RATE), "--set", f"model={model}", "--max-tail", "1"]
        for setting in settings:
            command += ["--set", setting]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
        rate, samples = wavfile.read(output)
    assert rate == RATE
    mono = samples.astype(np.float64).mean(axis=1)
    strokes = {}
    for index, note in enumerate(notes):
        start = int(round(index * SPACING * RATE))
        strokes[note] = mono[start:start + int(SPACING * RATE)]
    return strokes
