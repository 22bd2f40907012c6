#include "piano/body/JuceRealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace norva::piano {
namespace {

using Complex = std::complex<float>;

// A real transform of n samples through the framework's complex transform of n / 2: the even
// samples go in as the real parts and the odd ones as the imaginary parts, and one pass of
// twiddles separates the two halves' spectra (half the work of a complex transform of n).
class JuceRealFft final : public dsp::convolution::RealFft {
public:
  explicit JuceRealFft(int n)
      : n_(n), half_(n / 2), fft_(juce::roundToInt(std::log2(n / 2))),
        in_(static_cast<std::size_t>(half_)), out_(static_cast<std::size_t>(half_)),
        twiddles_(static_cast<std::size_t>(half_ + 1)) {
    for (int k = 0; k <= half_; ++k) // e^(-2 pi i k / n), computed in double
      twiddles_[static_cast<std::size_t>(k)] = Complex(std::polar(
          1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n)));
  }

  int size() const noexcept override { return n_; }

  void forward(const float* input, float* real, float* imaginary) noexcept override {
    for (int i = 0; i < half_; ++i)
      in_[static_cast<std::size_t>(i)] = {input[2 * i], input[2 * i + 1]};
    fft_.perform(in_.data(), out_.data(), false);
    for (int k = 0; k <= half_; ++k) {
      const Complex z = out_[static_cast<std::size_t>(k % half_)];
      const Complex mirror = std::conj(out_[static_cast<std::size_t>((half_ - k) % half_)]);
      const Complex even = 0.5f * (z + mirror);
      const Complex odd = Complex(0.0f, -0.5f) * (z - mirror);
      const Complex x = even + twiddles_[static_cast<std::size_t>(k)] * odd;
      real[k] = x.real();
      imaginary[k] = x.imag();
    }
  }

  void inverse(const float* real, const float* imaginary, float* output) noexcept override {
    for (int k = 0; k < half_; ++k) {
      const Complex x(real[k], imaginary[k]);
      const Complex mirror(real[half_ - k], -imaginary[half_ - k]);
      const Complex even = x + mirror;
      const Complex odd = (x - mirror) * std::conj(twiddles_[static_cast<std::size_t>(k)]);
      in_[static_cast<std::size_t>(k)] = even + Complex(0.0f, 1.0f) * odd;
    }
    fft_.perform(in_.data(), out_.data(), true);
    // The framework divides by n / 2 and the halves above were not halved: times n / 2 gives
    // the unscaled transform (powers of two: exact).
    const auto scale = static_cast<float>(half_);
    for (int i = 0; i < half_; ++i) {
      output[2 * i] = out_[static_cast<std::size_t>(i)].real() * scale;
      output[2 * i + 1] = out_[static_cast<std::size_t>(i)].imag() * scale;
    }
  }

private:
  int n_;
  int half_;
  juce::dsp::FFT fft_;
  std::vector<Complex> in_;
  std::vector<Complex> out_;
  std::vector<Complex> twiddles_;
};

} // namespace

std::unique_ptr<dsp::convolution::RealFft> makeJuceRealFft(int size) {
  return std::make_unique<JuceRealFft>(size);
}

} // namespace norva::piano
