// The real-to-complex transform the convolvers run on: one interface, a backend chosen when
// the program is built (FFTW where it is present, the framework's portable FFT otherwise).
#pragma once

#include <memory>

namespace norva::dsp::convolution {

// Forward and inverse transform of one power-of-two size, with every buffer allocated when it
// is made (message thread) and none while it runs. The spectrum is held as split real and
// imaginary arrays of size / 2 + 1 bins. Neither direction scales: inverse(forward(x)) is
// size times x. Building and destroying a transform may lock; running one never does, and
// two transforms may run at once on different threads.
class RealFft {
public:
  virtual ~RealFft() = default;

  // Number of real samples transformed.
  virtual int size() const noexcept = 0;
  // The spectrum (bins 0 .. size / 2) of `size` samples of `input`, which is left unchanged.
  virtual void forward(const float* input, float* real, float* imaginary) noexcept = 0;
  // The `size` samples whose spectrum is given (bins 0 .. size / 2), times size.
  virtual void inverse(const float* real, const float* imaginary, float* output) noexcept = 0;
};

// Makes a transform of `size` samples (a power of two, at least 2); throws std::bad_alloc.
using RealFftFactory = std::unique_ptr<RealFft> (*)(int size);

} // namespace norva::dsp::convolution
