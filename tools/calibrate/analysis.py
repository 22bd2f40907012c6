"""Measurements of one piano note, the same for a recording and a render.

- partial levels in the first EARLY seconds after the onset, in dB relative to the strongest
  partial, with the noise level beside each partial;
- decay rates of single partials (dB/s), fitted over DECAY_FROM to DECAY_TO seconds;
- the spectral centroid of the first EARLY seconds;
- the K-weighted loudness of the first EARLY seconds.
Partials are found where the stiff string puts them: the search follows the inharmonicity that
the partials found so far give, so the same code serves any piano.
"""
import numpy as np
from scipy.signal import get_window

from key_levels import k_weighted

RATE = 48000
EARLY = 0.3
DECAY_FROM, DECAY_TO = 0.3, 3.0
PARTIALS = 12
ABOVE_NOISE_DB = 10.0  # a partial counts where it stands this far above the noise around it
FFT_SIZE = 1 << 17  # 0.37 Hz bins at 48 kHz


def onset(signal):
    """First sample whose magnitude reaches a tenth of the peak, less 2 ms."""
    peak = np.max(np.abs(signal))
    first = int(np.argmax(np.abs(signal) >= 0.1 * peak))
    return max(first - int(0.002 * RATE), 0)


def spectrum(segment):
    """Power spectrum (Hann window, zero-padded) and the bin width in Hz."""
    windowed = segment * get_window("hann", len(segment))
    power = np.abs(np.fft.rfft(windowed, FFT_SIZE)) ** 2
    return power, RATE / FFT_SIZE


def stiff_frequency(f0, b, n):
    return n * f0 * np.sqrt((1.0 + b * n * n) / (1.0 + b))


def find_partials(power, df, f0, count=PARTIALS):
    """Frequencies, band powers and noise powers of partials 1..count (NaN above Nyquist)."""
    freqs = np.full(count, np.nan)
    levels = np.full(count, np.nan)
    noise = np.full(count, np.nan)
    b = 0.0
    fundamental = f0
    for n in range(1, count + 1):
        guess = stiff_frequency(fundamental, b, n)
        if guess > 0.45 * RATE:
            break
        reach = min(max(8.0, 0.012 * guess), 0.3 * f0)
        lo, hi = int((guess - reach) / df), int((guess + reach) / df) + 1
        peak = lo + int(np.argmax(power[lo:hi]))
        width = max(int(max(6.0, 0.004 * guess) / df), 2)  # the unison's spread and the window
        band = power[peak - width:peak + width + 1].sum()
        # Noise: the median bin between this partial and its neighbours, over the same width.
        gap_lo, gap_hi = int((guess + 0.3 * f0) / df), int((guess + 0.7 * f0) / df) + 1
        between = np.concatenate([power[int((guess - 0.7 * f0) / df):int((guess - 0.3 * f0) / df)],
                                  power[gap_lo:gap_hi]])
        noise[n - 1] = np.median(between) * (2 * width + 1) if len(between) else 0.0
        freqs[n - 1] = peak * df
        levels[n - 1] = band
        if n == 1:
            fundamental = freqs[0]
        elif n >= 3:
            # Least squares of (f_n / (n f_1))^2 - 1 = B (n^2 - 1) over the partials found.
            ns = np.arange(2, n + 1)
            ratio = (freqs[1:n] / (ns * freqs[0])) ** 2 - 1.0
            b = max(float(np.dot(ratio, ns * ns - 1.0) / np.dot(ns * ns - 1.0, ns * ns - 1.0)),
                    0.0)
    return freqs, levels, noise, b


def note_frequency(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


def early_partials(signal, note):
    """Partial levels (dB re the strongest), a mask of those above the noise, the frequencies
    and the fitted inharmonicity B, from the first EARLY seconds."""
    start = onset(signal)
    power, df = spectrum(signal[start:start + int(EARLY * RATE)])
    freqs, levels, noise, b = find_partials(power, df, note_frequency(note))
    with np.errstate(divide="ignore", invalid="ignore"):
        db = 10.0 * np.log10(levels)
        valid = np.isfinite(db) & (db - 10.0 * np.log10(noise + 1e-300) >= ABOVE_NOISE_DB)
    db = db - np.nanmax(np.where(valid, db, np.nan)) if valid.any() else db
    return db, valid, freqs, b


def decay_rates(signal, note, freqs, count=6):
    """Decay rate (dB/s, positive for a falling level) of each of the first `count` partials,
    fitted over DECAY_FROM..DECAY_TO s while the partial stays 10 dB above the noise; NaN where
    less than one second of it can be measured."""
    start = onset(signal)
    f0 = note_frequency(note)
    length = int(min(max(4.0 / f0, 0.1), 0.3) * RATE)
    hop = int(0.025 * RATE)
    window = get_window("hann", length)
    size = 1 << int(np.ceil(np.log2(4 * length)))
    df = RATE / size
    times, frames = [], []
    t = DECAY_FROM
    while t <= DECAY_TO:
        a = start + int(t * RATE) - length // 2
        if a + length > len(signal):
            break
        frames.append(np.abs(np.fft.rfft(signal[a:a + length] * window, size)) ** 2)
        times.append(t)
        t += hop / RATE
    rates = np.full(count, np.nan)
    if len(frames) < 8:
        return rates
    frames = np.array(frames)
    times = np.array(times)
    for n in range(1, count + 1):
        f = freqs[n - 1] if n - 1 < len(freqs) else np.nan
        if not np.isfinite(f) or f > 0.45 * RATE:
            continue
        width = max(int(max(6.0, 0.004 * f) / df), 1)
        centre = int(round(f / df))
        band = frames[:, centre - width:centre + width + 1].sum(axis=1)
        gap = np.concatenate([frames[:, int((f - 0.7 * f0) / df):int((f - 0.3 * f0) / df)],
                              frames[:, int((f + 0.3 * f0) / df):int((f + 0.7 * f0) / df) + 1]],
                             axis=1)
        floor = np.median(gap, axis=1) * (2 * width + 1) if gap.shape[1] else np.zeros(len(band))
        db = 10.0 * np.log10(band + 1e-300)
        above = db - 10.0 * np.log10(floor + 1e-300) >= ABOVE_NOISE_DB
        # The measurable stretch ends where the partial first sinks into the noise.
        end = len(db) if above.all() else int(np.argmin(above))
        if end < 2 or times[end - 1] - times[0] < 1.0:
            continue
        slope = np.polyfit(times[:end], db[:end], 1)[0]
        rates[n - 1] = -slope
    return rates


def centroid_octaves(signal):
    """Spectral centroid of the first EARLY seconds, as log2 of the frequency in Hz."""
    start = onset(signal)
    segment = signal[start:start + int(EARLY * RATE)]
    power = np.abs(np.fft.rfft(segment * get_window("hann", len(segment)))) ** 2
    freqs = np.fft.rfftfreq(len(segment), 1.0 / RATE)
    keep = freqs >= 20.0
    return float(np.log2(np.sum(freqs[keep] * power[keep]) / np.sum(power[keep])))


def loudness_db(signal):
    """K-weighted mean square of the first EARLY seconds, dB."""
    start = onset(signal)
    weighted = k_weighted(signal[start:start + int(EARLY * RATE)])
    return float(10.0 * np.log10(np.mean(weighted ** 2) + 1e-30))
