// The transform the body's convolvers use, chosen when the program is built.
#pragma once

#include "dsp/convolution/RealFft.h"

namespace norva::piano {

// FFTW where the build found it, else the framework's portable FFT.
dsp::convolution::RealFftFactory bodyFftFactory() noexcept;
// Name of that transform ("FFTW" or "JUCE"), for benchmarks and reports.
const char* bodyFftName() noexcept;

} // namespace norva::piano
