#!/usr/bin/python3
"""Spectrograms of two renders of the same piece, one above the other, with their long-term
spectra beside them.

Usage: spectrogram.py BEFORE.wav AFTER.wav OUT.png [SECONDS]
Renders the first SECONDS (default 40) of each file; needs python3 with numpy, scipy and
matplotlib.
"""
import sys

import matplotlib
import numpy as np
import scipy.io.wavfile as wavfile
from scipy.signal import spectrogram, welch

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def mono(path, seconds):
    rate, samples = wavfile.read(path)
    samples = samples.astype(np.float64)
    if samples.ndim == 2:
        samples = samples.mean(axis=1)
    return rate, samples[:int(seconds * rate)]


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 40.0
    fig, axes = plt.subplots(2, 2, figsize=(13, 7), gridspec_kw={"width_ratios": [4, 1]})
    for row, (label, path) in enumerate((("before", sys.argv[1]), ("after", sys.argv[2]))):
        rate, x = mono(path, seconds)
        f, t, s = spectrogram(x, rate, nperseg=2048, noverlap=1536)
        ax = axes[row, 0]
        ax.pcolormesh(t, f / 1000.0, 10 * np.log10(s + 1e-20), vmin=-150, vmax=-50,
                      shading="auto", cmap="magma")
        ax.set_ylim(0, 16)
        ax.set_ylabel(f"{label}: kHz")
        fl, pl = welch(x, rate, nperseg=8192)
        axes[row, 1].semilogx(fl[1:], 10 * np.log10(pl[1:] + 1e-20))
        axes[row, 1].set_xlim(30, 20000)
        axes[row, 1].set_ylim(-160, -40)
        axes[row, 1].grid(alpha=0.3)
        axes[row, 1].set_title("long-term spectrum, dB", fontsize=9)
    axes[1, 0].set_xlabel("seconds")
    axes[1, 1].set_xlabel("Hz")
    fig.tight_layout()
    fig.savefig(sys.argv[3], dpi=70)
    return 0


if __name__ == "__main__":
    sys.exit(main())
