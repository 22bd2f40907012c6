#!/usr/bin/python3
"""Fits the per-key level tables ("keyLevel" in the board documents) so that every key of a
model sounds equally loud when struck mezzo-forte.

Each key of a model is struck once (velocity 80, held 1 s, 1.5 s apart) and rendered through
the whole instrument with its default settings by norva-corvel-render. The loudness of a
stroke is the K-weighted (ITU-R BS.1770) mean square of its first 0.4 s. The new table is the
board's current table plus the difference between the target and the measured loudness:

the target is flat, at the same loudness on every model (TARGET_DB), and falls by 4 dB over the
top octave (C7 to C8), where a real piano's short strings speak more weakly. TARGET_DB leaves
every factory preset below full scale on a fortissimo seven-note chord with the sustain pedal
down (the default settings about 5 dB below it; see the test PresetHeadroom).

The correction has two parts. Its trend, smoothed over nine keys (three quarters of an octave),
evens out how strongly each part of the keyboard reaches the microphones (the bridge coupling
rising towards the treble, the board's efficiency). What a single key gains or loses against
that trend through the board's own modes stays up to KEEP_DB either way, as on a real
instrument; beyond that the key is evened, as a voicer would do with its hammer.

The levels scale the soundboard and zone paths, which are linear; the action's noises and the
direct string path are not scaled, so a second pass (after regenerating the boards with the
printed tables) takes up the rest. --check prints the remaining error.

Usage: key_levels.py RENDERER CONTENT_FOLDER [--check]
Prints the fitted tables as C++ initialisers (or, with --check, only the remaining error).
"""
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import scipy.io.wavfile as wavfile
from scipy.signal import lfilter

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from smf import single_track_file  # noqa: E402

REGISTRY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "piano", "model",
                        "ModelRegistry.h")


def registered_models():
    """(board file, model parameter value, enumerator) of every row of the model registry."""
    with open(REGISTRY, encoding="utf-8") as f:
        rows = re.findall(r"\{ModelKind::(\w+),\s*\"(\w+)\"", f.read())
    return [(f"{stem}_board.json", index, kind) for index, (kind, stem) in enumerate(rows)]


MODELS = registered_models()
VELOCITY = 80
SPACING = 1.5  # seconds between strokes
WINDOW = 0.4  # seconds of each stroke that are measured
KEEP_DB = 1.5  # how far a key may stay louder or softer than its neighbours' trend, dB
TARGET_DB = -37.0  # K-weighted mean square of a mezzo-forte stroke (sum of both channels), dB


def write_midi(path):
    """Every key from A0 to C8, 480 ticks a quarter at 120 bpm (960 ticks a second)."""
    events = []
    for index, note in enumerate(range(21, 109)):
        start = int(round(index * SPACING * 960))
        events.append((start, bytes([0x90, note, VELOCITY])))
        events.append((start + 960, bytes([0x80, note, 0])))
    events.sort(key=lambda e: e[0])
    tempo = (0, b"\xff\x51\x03" + (500000).to_bytes(3, "big"))
    end = (events[-1][0], b"\xff\x2f\x00")
    with open(path, "wb") as f:
        f.write(single_track_file([tempo] + events + [end], 480))


def k_weighted(signal):
    """ITU-R BS.1770 K-weighting at 48 kHz."""
    shelf_b = [1.53512485958697, -2.69169618940638, 1.19839281085285]
    shelf_a = [1.0, -1.69065929318241, 0.73248077421585]
    high_b = [1.0, -2.0, 1.0]
    high_a = [1.0, -1.99004745483398, 0.99007225036621]
    return lfilter(high_b, high_a, lfilter(shelf_b, shelf_a, signal, axis=0), axis=0)


def loudness(renderer, midi, model, folder):
    output = os.path.join(folder, f"model{model}.wav")
    subprocess.run([renderer, midi, "-o", output, "-f", "float", "-r", "48000", "--set",
                    f"model={model}"], check=True, stdout=subprocess.DEVNULL)
    rate, samples = wavfile.read(output)
    assert rate == 48000
    weighted = k_weighted(samples.astype(np.float64))
    result = []
    for index in range(88):
        start = int(round(index * SPACING * rate))
        part = weighted[start:start + int(WINDOW * rate)]
        result.append(10 * np.log10(np.mean(np.sum(part ** 2, axis=1)) + 1e-30))
    return np.array(result)


def target():
    keys = np.arange(21, 109)
    return TARGET_DB - 4.0 * np.clip((keys - 96) / 12.0, 0.0, 1.0)


def smooth(values, width=9):
    """Moving average over `width` keys; the ends repeat the outermost keys."""
    padded = np.pad(values, width // 2, mode="edge")
    return np.convolve(padded, np.ones(width) / width, mode="valid")


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    renderer, content = sys.argv[1], sys.argv[2]
    check = "--check" in sys.argv[3:]
    with tempfile.TemporaryDirectory() as folder:
        midi = os.path.join(folder, "keys.mid")
        write_midi(midi)
        for file_name, model, name in MODELS:
            with open(os.path.join(content, file_name), encoding="utf-8") as f:
                board = json.load(f)
            current = np.array(board["calibration"]["keyLevel"]["modalDb"], dtype=np.float64)
            measured = loudness(renderer, midi, model, folder)
            error = target() - measured
            trend = smooth(error)
            print(f"// {name}: measured spread {measured.max() - measured.min():.1f} dB, "
                  f"error {error.min():+.1f}..{error.max():+.1f} dB "
                  f"(rms {np.sqrt(np.mean(error ** 2)):.2f} dB), trend of the error "
                  f"{trend.min():+.1f}..{trend.max():+.1f} dB")
            if check:
                continue
            own = error - trend
            fitted = current + trend + np.sign(own) * np.maximum(np.abs(own) - KEEP_DB, 0.0)
            rows = [", ".join(f"{v:.1f}" for v in fitted[i:i + 11]) for i in range(0, 88, 11)]
            print(f"constexpr std::array<double, 88> {name}Db = {{\n    " +
                  ",\n    ".join(rows) + "};")
    return 0


if __name__ == "__main__":
    sys.exit(main())
