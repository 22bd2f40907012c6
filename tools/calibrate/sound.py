#!/usr/bin/python3
"""Compares the small grand with recordings of a real grand piano, key by key and layer by layer.

Fetches the four recorded velocity layers (see recordings.py), renders every recorded key at the
velocity that stands for each layer (LAYER_VELOCITY, chosen by velocity_map.py) through
norva-corvel-render with its default settings, measures both the same way (analysis.py) and
prints the targets' figures:

1. partial levels 1..12 in the first 0.3 s, relative to the strongest partial, where the
   recording's partial stands above its noise: the median absolute difference per key (median
   over the keys, and the worst key), layers 12 and 16 being the ones the target names;
2. decay rates of partials 1..6 (dB/s, 0.3 to 3 s): the share of the key and partial pairs,
   measurable in both, whose rates agree within a factor of 1.5;
3. the spectral centroid of the first 0.3 s, layer by layer (mean over the keys, octaves).

Options:
  --load FILE.json     take the measurements of an earlier --save instead of measuring
  --save FILE.json     keep every measurement (for --before and for the plots)
  --before FILE.json   draw an earlier run's measurements beside this one's
  --plots FOLDER       write the PNG plots there
  --fit CONTENT        print the partial levels at the recorded keys, corrected by the
                       difference recording minus ours (layers 12 and 16), as the header
                       tools/boardgen/MeasuredPartials.h (CONTENT: the board documents'
                       folder, piano/content, whose current levels are corrected)

Usage: sound.py RENDERER [options]
Needs python3 with numpy, scipy, soundfile and matplotlib (Debian: python3-numpy,
python3-scipy, python3-soundfile, python3-matplotlib) and npm.
"""
import json
import os
import sys

import numpy as np

import analysis
import recordings
import renders

# The MIDI velocity that stands for each recorded layer (velocity_map.py: the layers' loudness
# steps below layer 16, matched on the instrument's loudness-against-velocity curve).
LAYER_VELOCITY = {4: 74, 8: 84, 12: 93, 16: 127}
FITTED_LAYERS = (12, 16)
LIFT_LIMIT_DB = 30.0
CUT_LIMIT_DB = 40.0
PLOT_KEYS = (33, 48, 60, 69, 81, 93)


def measure(signal, note):
    db, valid, freqs, b = analysis.early_partials(signal, note)
    return {"levels": db.tolist(), "valid": valid.tolist(), "b": b,
            "decay": analysis.decay_rates(signal, note, freqs).tolist(),
            "centroid": analysis.centroid_octaves(signal)}


def measure_all(renderer):
    recordings.fetch()
    notes = recordings.notes()
    result = {"notes": notes, "recording": {}, "ours": {}}
    for layer in recordings.LAYERS:
        strokes = renders.render_strokes(renderer, notes, LAYER_VELOCITY[layer])
        result["recording"][str(layer)] = [measure(recordings.load(layer, n), n) for n in notes]
        result["ours"][str(layer)] = [measure(strokes[n], n) for n in notes]
    return result


def level_errors(data, layer):
    """Per key: the median absolute difference of the partial levels (NaN without partials)."""
    errors = []
    for rec, our in zip(data["recording"][str(layer)], data["ours"][str(layer)]):
        valid = np.array(rec["valid"], dtype=bool)
        diff = np.abs(np.array(our["levels"], dtype=float) - np.array(rec["levels"], dtype=float))
        diff = diff[valid & np.isfinite(diff)]
        errors.append(float(np.median(diff)) if len(diff) else np.nan)
    return np.array(errors)


def decay_share(data, layer):
    """Share of measurable key/partial pairs whose decay rates agree within a factor 1.5, and
    the count of such pairs."""
    ratios = []
    for rec, our in zip(data["recording"][str(layer)], data["ours"][str(layer)]):
        for r, o in zip(rec["decay"], our["decay"]):
            if r is not None and o is not None and np.isfinite(r) and np.isfinite(o) and r > 0.3:
                ratios.append(max(o, 0.01) / r)
    ratios = np.array(ratios)
    return float(np.mean((ratios <= 1.5) & (ratios >= 1 / 1.5))), len(ratios)


def centroids(data, layer):
    rec = np.mean([m["centroid"] for m in data["recording"][str(layer)]])
    our = np.mean([m["centroid"] for m in data["ours"][str(layer)]])
    return rec, our


def figures(data):
    """The targets' figures per layer, as a dictionary."""
    out = {}
    for layer in recordings.LAYERS:
        errors = level_errors(data, layer)
        share, pairs = decay_share(data, layer)
        rec, our = centroids(data, layer)
        worst = int(np.nanargmax(errors))
        out[layer] = {"median": float(np.nanmedian(errors)), "worst": float(errors[worst]),
                      "worstKey": data["notes"][worst], "decayShare": share,
                      "decayPairs": pairs, "centroidRec": 2 ** rec, "centroidOurs": 2 ** our,
                      "centroidOctaves": our - rec}
    return out


def print_figures(data):
    print("layer velocity | levels: median key, worst key (dB) | decay within x1.5 | "
          "centroid rec / ours (Hz), difference (oct)")
    for layer, f in figures(data).items():
        print(f"{layer:5d} {LAYER_VELOCITY[layer]:8d} | {f['median']:5.1f}, {f['worst']:5.1f} "
              f"(key {f['worstKey']}) | {100 * f['decayShare']:3.0f} % of {f['decayPairs']} | "
              f"{f['centroidRec']:6.0f} / {f['centroidOurs']:6.0f}, "
              f"{f['centroidOctaves']:+.2f}")


def fitted_difference(data):
    """Recording minus ours per recorded key and partial 1..12, over the fitted layers, in dB
    relative to each key's strongest partial; NaN where no fitted layer has the partial."""
    stack = []
    for layer in FITTED_LAYERS:
        rows = []
        for rec, our in zip(data["recording"][str(layer)], data["ours"][str(layer)]):
            valid = np.array(rec["valid"], dtype=bool)
            diff = np.array(rec["levels"], dtype=float) - np.array(our["levels"], dtype=float)
            rows.append(np.where(valid & np.isfinite(diff), diff, np.nan))
        stack.append(rows)
    with np.errstate(invalid="ignore"):
        return np.nanmean(np.array(stack), axis=0)


def print_fit(data, content):
    """Prints the new table of partial levels at the recorded keys: the small grand's current
    levels (from its board document) plus the fitted difference; where the recordings do not
    show a partial, the current level stays."""
    with open(os.path.join(content, "smallgrand_board.json"), encoding="utf-8") as f:
        table = json.load(f)["calibration"]["partials"]
    current = np.array([table["db"][table["notes"].index(n)][:analysis.PARTIALS]
                        for n in data["notes"]], dtype=float)
    difference = fitted_difference(data)
    fitted = current + np.nan_to_num(difference, nan=0.0)
    for row, known in zip(fitted, np.isfinite(difference)):
        # Above the highest partial the recordings show, a key keeps that partial's level.
        if known.any():
            row[np.flatnonzero(known)[-1] + 1:] = row[np.flatnonzero(known)[-1]]
    # A partial the strings hardly excite (one near a node of the strike point) would need a
    # huge gain to match, which would then blow up with the slightest change of the stroke: no
    # level is raised by more than LIFT_LIMIT_DB or lowered by more than CUT_LIMIT_DB against
    # the fundamental.
    # Rows are kept relative to their fundamental (the key's level is keyLevel's business).
    fitted = np.clip(fitted - fitted[:, :1], -CUT_LIMIT_DB, LIFT_LIMIT_DB)
    count = len(data["notes"])
    print("// Partial levels (dB) of the recorded keys, partials 1 to 12: written by")
    print("// tools/calibrate/sound.py --fit (see docs/sound.md); tools/boardgen/PartialLevels.cpp")
    print("// spreads them over every key and partial.")
    print("#pragma once\n\n#include <array>\n#include <cstddef>\n\nnamespace norva::boardgen {\n")
    print("// Partials per recorded key.")
    print(f"inline constexpr std::size_t kMeasuredPartials = {analysis.PARTIALS};")
    print("// The recorded keys, ascending.")
    print(f"inline constexpr std::array<int, {count}> measuredNotes = {{"
          + ", ".join(str(n) for n in data["notes"]) + "};")
    print("// One row of levels per recorded key.")
    print(f"inline constexpr std::array<std::array<double, kMeasuredPartials>, {count}> "
          "measuredDb = {{")
    for row in fitted:
        print("    {" + ", ".join(f"{v:.1f}" for v in row) + "},")
    print("}};\n\n} // namespace norva::boardgen")


def plot(data, before, folder):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    os.makedirs(folder, exist_ok=True)
    notes = data["notes"]
    for kind, key, unit in (("levels", "levels", "dB re strongest partial"),
                            ("decay", "decay", "decay rate, dB/s")):
        fig, axes = plt.subplots(2, 3, figsize=(12, 7), sharex=True)
        for ax, note in zip(axes.flat, PLOT_KEYS):
            i = notes.index(note)
            partials = np.arange(1, 13 if kind == "levels" else 7)
            for layer, colour in ((12, "tab:blue"), (16, "tab:red")):
                rec = np.array(data["recording"][str(layer)][i][key], dtype=float)
                ax.plot(partials, rec, "o-", color=colour, label=f"recording, layer {layer}")
                our = np.array(data["ours"][str(layer)][i][key], dtype=float)
                ax.plot(partials, our, "s--", color=colour, alpha=0.8, label=f"after, {layer}")
                if before:
                    old = np.array(before["ours"][str(layer)][i][key], dtype=float)
                    ax.plot(partials, old, "x:", color=colour, alpha=0.5, label=f"before, {layer}")
            ax.set_title(f"key {note}")
            ax.grid(alpha=0.3)
            if kind == "levels":
                ax.set_ylim(-70, 5)
        for ax in axes[1]:
            ax.set_xlabel("partial")
        for ax in axes[:, 0]:
            ax.set_ylabel(unit)
        axes[0, 0].legend(fontsize=7)
        fig.tight_layout()
        fig.savefig(os.path.join(folder, f"calibration-{kind}.png"), dpi=80)
        plt.close(fig)

    fig, ax = plt.subplots(figsize=(7, 4))
    layers = list(recordings.LAYERS)
    ax.plot(layers, [2 ** centroids(data, l)[0] for l in layers], "o-", label="recording")
    ax.plot(layers, [2 ** centroids(data, l)[1] for l in layers], "s--", label="after")
    if before:
        ax.plot(layers, [2 ** centroids(before, l)[1] for l in layers], "x:", label="before")
    ax.set_yscale("log")
    ax.set_xlabel("layer")
    ax.set_ylabel("spectral centroid of the first 0.3 s, Hz (mean over keys in octaves)")
    ax.legend()
    ax.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(os.path.join(folder, "calibration-centroid.png"), dpi=80)
    plt.close(fig)


def option(name):
    return sys.argv[sys.argv.index(name) + 1] if name in sys.argv else None


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith("-"):
        print(__doc__)
        return 2
    if option("--load"):
        with open(option("--load"), encoding="utf-8") as f:
            data = json.load(f)
    else:
        data = measure_all(sys.argv[1])
    print_figures(data)
    if option("--save"):
        with open(option("--save"), "w", encoding="utf-8") as f:
            json.dump(data, f)
    before = None
    if option("--before"):
        with open(option("--before"), encoding="utf-8") as f:
            before = json.load(f)
        print("before:")
        print_figures(before)
    if option("--plots"):
        plot(data, before, option("--plots"))
    if option("--fit"):
        print_fit(data, option("--fit"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
