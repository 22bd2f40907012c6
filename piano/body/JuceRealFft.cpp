#include "piano/body/JuceRealFft.h"

#include <juce_dsp/juce_dsp.h>

#include <complex>
#include <vector>

namespace norva::piano {
namespace {

class JuceRealFft final : public dsp::convolution::RealFft {
public:
  explicit JuceRealFft(int n)
      : n_(n), fft_(juce::roundToInt(std::log2(n))), in_(static_cast<std::size_t>(n)),
        out_(static_cast<std::size_t>(n)) {}

  int size() const noexcept override { return n_; }

  void forward(const float* input, float* real, float* imaginary) noexcept override {
    for (int i = 0; i < n_; ++i)
      in_[static_cast<std::size_t>(i)] = {input[i], 0.0f};
    fft_.perform(in_.data(), out_.data(), false);
    for (int k = 0; k <= n_ / 2; ++k) {
      real[k] = out_[static_cast<std::size_t>(k)].real();
      imaginary[k] = out_[static_cast<std::size_t>(k)].imag();
    }
  }

  void inverse(const float* real, const float* imaginary, float* output) noexcept override {
    const int half = n_ / 2;
    for (int k = 0; k <= half; ++k)
      in_[static_cast<std::size_t>(k)] = {real[k], imaginary[k]};
    for (int k = half + 1; k < n_; ++k) // the mirrored half of a real signal's spectrum
      in_[static_cast<std::size_t>(k)] = std::conj(in_[static_cast<std::size_t>(n_ - k)]);
    fft_.perform(in_.data(), out_.data(), true);
    // The framework divides by the size; this transform does not scale (a power of two: exact).
    const auto scale = static_cast<float>(n_);
    for (int i = 0; i < n_; ++i)
      output[i] = out_[static_cast<std::size_t>(i)].real() * scale;
  }

private:
  int n_;
  juce::dsp::FFT fft_;
  std::vector<std::complex<float>> in_;
  std::vector<std::complex<float>> out_;
};

} // namespace

std::unique_ptr<dsp::convolution::RealFft> makeJuceRealFft(int size) {
  return std::make_unique<JuceRealFft>(size);
}

} // namespace norva::piano
