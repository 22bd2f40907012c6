#!/usr/bin/python3
"""Which MIDI velocity stands for each recorded layer.

The layers are named by their place among the recording's sixteen steps, not by a velocity. The
loudest layer (16) is taken as velocity 127: its hammer blows are the hardest the recording
has. For the softer layers the script measures how much softer each one is than layer 16
(K-weighted loudness of the first 0.3 s, averaged in dB over the keys both have), measures how
the instrument's loudness falls with the velocity below 127 on the same keys, and picks the
velocity whose fall matches the layer's. Matching loudness steps rather than timbre keeps the
choice independent of the voicing that the calibration then changes.

Usage: velocity_map.py RENDERER
"""
import sys

import numpy as np

import analysis
import recordings
import renders

VELOCITIES = (12, 20, 28, 36, 48, 64, 80, 96, 112, 127)
KEYS = (33, 39, 45, 51, 57, 63, 69, 75, 81, 87, 93)


def layer_loudness():
    return {layer: np.mean([analysis.loudness_db(recordings.load(layer, note)) for note in KEYS])
            for layer in recordings.LAYERS}


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    recordings.fetch()
    recorded = layer_loudness()
    ours = {}
    for velocity in VELOCITIES:
        strokes = renders.render_strokes(sys.argv[1], KEYS, velocity)
        ours[velocity] = np.mean([analysis.loudness_db(strokes[n]) for n in KEYS])
    top = ours[127]
    print("velocity  fall below 127 (dB)")
    for velocity in VELOCITIES:
        print(f"{velocity:8d}  {ours[velocity] - top:+6.1f}")
    falls = np.array([ours[v] - top for v in VELOCITIES])
    print("layer  fall below layer 16 (dB)  velocity")
    for layer in recordings.LAYERS:
        fall = recorded[layer] - recorded[16]
        # Loudness rises monotonically with velocity: interpolate the velocity for the fall.
        velocity = float(np.interp(fall, falls, VELOCITIES))
        print(f"{layer:5d}  {fall:+6.1f}  {velocity:6.0f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
