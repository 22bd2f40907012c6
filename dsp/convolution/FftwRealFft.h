// The real transform on FFTW (single precision), present when the build found fftw3f.
#pragma once

#include "dsp/convolution/RealFft.h"

namespace norva::dsp::convolution {

#if NORVA_HAVE_FFTW
// Makes an FFTW transform of `size` samples. Its plans are made with FFTW_ESTIMATE, which
// chooses by a fixed cost model rather than by timing, so every run computes the same
// samples; plans are made and destroyed under one process-wide lock (FFTW's planner is not
// thread-safe), never taken while a transform runs.
std::unique_ptr<RealFft> makeFftwRealFft(int size);
#endif

} // namespace norva::dsp::convolution
