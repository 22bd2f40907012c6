#!/usr/bin/python3
"""How far two renders of the same phrases differ: for every WAV file present in both folders,
the RMS and the peak of the difference in dB below the RMS and the peak of the first render.

    NORVA_GOLDEN_DUMP=/tmp/before build/tests/piano_processor_tests --gtest_filter='*GoldenRender*'
    (change, rebuild)
    NORVA_GOLDEN_DUMP=/tmp/after build/tests/piano_processor_tests --gtest_filter='*GoldenRender*'
    /usr/bin/python3 tools/bench/render-difference.py /tmp/before /tmp/after
"""
import math
import pathlib
import sys

import numpy as np
from scipy.io import wavfile


def db(x):
    return 20.0 * math.log10(x) if x > 0.0 else -math.inf


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    before, after = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    worst = math.inf
    print(f"{'render':28} {'rms below':>10} {'peak below':>11}")
    for first in sorted(before.glob("*.wav")):
        second = after / first.name
        if not second.exists():
            continue
        _, a = wavfile.read(first)
        _, b = wavfile.read(second)
        n = min(len(a), len(b))
        a, b = a[:n].astype(np.float64), b[:n].astype(np.float64)
        d = b - a
        rms = db(np.sqrt(np.mean(a * a))) - db(np.sqrt(np.mean(d * d)))
        peak = db(np.max(np.abs(a))) - db(np.max(np.abs(d)))
        worst = min(worst, rms, peak)
        print(f"{first.stem:28} {rms:10.1f} {peak:11.1f}")
    print(f"smallest distance: {worst:.1f} dB")


if __name__ == "__main__":
    main()
