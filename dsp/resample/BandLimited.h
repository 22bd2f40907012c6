// Band-limited resampling of a whole signal by windowed-sinc interpolation, for the
// synthesised responses that are made once at a reference rate and used at the host's rate.
#pragma once

#include <cstddef>
#include <vector>

namespace norva::dsp::resample {

// The signal read at `toRate`: `count` samples of the band-limited waveform through the
// samples of `signal` at `fromRate` (zero before its first and after its last sample), low-
// passed below the lower of the two Nyquist frequencies. Values keep their scale, so a
// waveform keeps its level; an impulse response must be scaled by fromRate / toRate to keep
// its gain. Throws std::invalid_argument unless both rates are positive and finite.
std::vector<double> resampled(const std::vector<double>& signal, double fromRate, double toRate,
                              std::size_t count);

// The interpolation kernel at `x` samples from its centre: cutoff * sinc(cutoff * x), cutoff a
// fraction of the Nyquist frequency, times a Kaiser window of shape `beta` reaching `reach`
// samples to either side (0 beyond).
double kaiserSinc(double x, double cutoff, double reach, double beta) noexcept;

} // namespace norva::dsp::resample
