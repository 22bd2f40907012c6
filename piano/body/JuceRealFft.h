// The real transform on the framework's portable FFT: the fallback where FFTW is missing.
#pragma once

#include "dsp/convolution/RealFft.h"

namespace norva::piano {

// Makes a transform of `size` samples on juce::dsp::FFT. It runs the framework's complex
// transform of half the size on buffers of its own (the framework's real-only calls take
// scratch from the heap for large sizes), so nothing is allocated while it runs.
std::unique_ptr<dsp::convolution::RealFft> makeJuceRealFft(int size);

} // namespace norva::piano
