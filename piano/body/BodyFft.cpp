/*
 * Chooses the real FFT factory and its reported name from the same NORVA_HAVE_FFTW build switch,
 * so the two always agree.
 */
#include "piano/body/BodyFft.h"

#include "dsp/convolution/FftwRealFft.h"
#include "piano/body/JuceRealFft.h"

namespace norva::piano {

dsp::convolution::RealFftFactory bodyFftFactory() noexcept {
#if NORVA_HAVE_FFTW
  return &dsp::convolution::makeFftwRealFft;
#else
  return &makeJuceRealFft;
#endif
}

const char* bodyFftName() noexcept {
#if NORVA_HAVE_FFTW
  return "FFTW";
#else
  return "JUCE";
#endif
}

} // namespace norva::piano
