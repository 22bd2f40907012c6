#!/usr/bin/python3
"""How far two builds' single notes differ in their partials: the level and the decay rate of
each strong partial of every note, the second build against the first.

    /usr/bin/python3 tools/bench/note-partials.py RENDERER_A RENDERER_B [--out DIR]

Writes DIR/notes.mid (nine keys from A0 to C8, velocity 80, each held 4 s with the pedal up,
6 s apart), renders it through both renderers (48 kHz, 32-bit float) and, per note, takes the
partials from the first render's spectrum 50 to 250 ms after the stroke (the 24 strongest
peaks within 50 dB of the strongest). For each it reports the level difference (dB, 50 to
250 ms) and the difference of the decay rate (dB per second fitted from 0.3 s to 3.5 s, while
the partial stays within 60 dB of its start), relative to the first build's rate.
"""
import argparse
import os
import subprocess
import sys

import numpy as np
from scipy.io import wavfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from smf import single_track_file  # noqa: E402

KEYS = [21, 36, 48, 60, 69, 72, 84, 96, 108]
HELD, APART, VELOCITY = 4.0, 6.0, 80
TICKS = 480  # per quarter at 120 bpm: 960 ticks a second
RATE = 48000
WINDOW, HOP = 8192, 1024


def notes_file(path):
    events = []
    for i, key in enumerate(KEYS):
        on = int(i * APART * 960)
        events.append((on, bytes([0x90, key, VELOCITY])))
        events.append((on + int(HELD * 960), bytes([0x80, key, 0])))
    events.append((events[-1][0], b"\xff\x2f\x00"))
    with open(path, "wb") as f:
        f.write(single_track_file(events, TICKS))


def render(renderer, midi, wav):
    subprocess.run([renderer, midi, "-o", wav, "-f", "float", "--max-tail", "2"], check=True,
                   stdout=subprocess.DEVNULL)
    rate, data = wavfile.read(wav)
    assert rate == RATE
    return data.mean(axis=1) if data.ndim == 2 else data


def frames(signal, start, seconds):
    """Magnitude spectra (dB) of hops from `start` over `seconds`, with their times."""
    window = np.hanning(WINDOW)
    first = int(start * RATE)
    count = int(seconds * RATE / HOP)
    spectra, times = [], []
    for h in range(count):
        a = first + h * HOP
        chunk = signal[a:a + WINDOW]
        if len(chunk) < WINDOW:
            break
        spectrum = np.abs(np.fft.rfft(chunk * window)) + 1e-12
        spectra.append(20 * np.log10(spectrum))
        times.append(h * HOP / RATE + WINDOW / 2 / RATE)
    return np.array(spectra), np.array(times)


def partial_bins(spectra, times):
    onset = spectra[(times >= 0.05) & (times <= 0.25)].mean(axis=0)
    peaks = [b for b in range(2, len(onset) - 2)
             if onset[b] > onset[b - 1] and onset[b] >= onset[b + 1]
             and onset[b] > onset[b - 2] and onset[b] >= onset[b + 2]]
    peaks = [b for b in peaks if onset[b] > onset.max() - 50]
    return sorted(sorted(peaks, key=lambda b: -onset[b])[:24])


def level_and_rate(spectra, times, b):
    track = spectra[:, b - 1:b + 2].max(axis=1)
    level = track[(times >= 0.05) & (times <= 0.25)].mean()
    fit = (times >= 0.3) & (times <= HELD - 0.5) & (track > level - 60)
    if fit.sum() < 8:
        return level, None
    slope = np.polyfit(times[fit], track[fit], 1)[0]
    return level, slope


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("first")
    parser.add_argument("second")
    parser.add_argument("--out", default="/tmp/note-partials")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    midi = os.path.join(args.out, "notes.mid")
    notes_file(midi)
    a = render(args.first, midi, os.path.join(args.out, "first.wav"))
    b = render(args.second, midi, os.path.join(args.out, "second.wav"))
    worst_level, worst_rate = 0.0, 0.0
    print(f"{'key':>4} {'partials':>8} {'level (dB)':>11} {'decay rate':>11}")
    for i, key in enumerate(KEYS):
        sa, times = frames(a, i * APART, HELD)
        sb, _ = frames(b, i * APART, HELD)
        level_moves, rate_moves = [], []
        for bin_ in partial_bins(sa, times):
            la, ra = level_and_rate(sa, times, bin_)
            lb, rb = level_and_rate(sb, times, bin_)
            level_moves.append(abs(lb - la))
            if ra is not None and rb is not None and ra < -0.5:
                rate_moves.append(abs(rb - ra) / abs(ra))
        level = max(level_moves, default=0.0)
        rate = max(rate_moves, default=0.0)
        worst_level, worst_rate = max(worst_level, level), max(worst_rate, rate)
        print(f"{key:>4} {len(level_moves):>8} {level:>11.4f} {100 * rate:>10.3f}%")
    print(f"largest: level {worst_level:.4f} dB, decay rate {100 * worst_rate:.3f} %")


if __name__ == "__main__":
    main()
