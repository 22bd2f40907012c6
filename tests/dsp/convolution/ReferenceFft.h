// A plain radix-2 transform in double precision, slow and obviously right: the yardstick for
// the fast transforms and a backend that lets the convolver be checked on its own.
#pragma once

#include "dsp/convolution/RealFft.h"

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace norva::testing {

class ReferenceFft final : public dsp::convolution::RealFft {
public:
  // The transform is radix-2, so the size is taken to be a power of two; the twiddles are built
  // once here, and data_ is the one scratch buffer shared by forward and inverse, so an instance
  // serves only one call at a time.
  explicit ReferenceFft(int n)
      : n_(n), data_(static_cast<std::size_t>(n)), twiddles_(static_cast<std::size_t>(n / 2)) {
    // Only n / 2 twiddles are needed, because the butterflies index them by k * step with k <
    // length / 2 and step = n / length; for n = 8 and length 8 that is k * 1 for k = 0 .. 3.
    for (std::size_t k = 0; k < twiddles_.size(); ++k)
      twiddles_[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / n);
  }

  int size() const noexcept override { return n_; }

  // The real input is placed in a complex buffer, and only bins 0 .. n / 2 are written out, since
  // the rest are conjugates of these; for n = 8 that is five bins.
  void forward(const float* input, float* real, float* imaginary) noexcept override {
    for (int i = 0; i < n_; ++i)
      data_[static_cast<std::size_t>(i)] = input[i];
    transform(-1.0);
    for (int k = 0; k <= n_ / 2; ++k) {
      real[k] = static_cast<float>(data_[static_cast<std::size_t>(k)].real());
      imaginary[k] = static_cast<float>(data_[static_cast<std::size_t>(k)].imag());
    }
  }

  void inverse(const float* real, const float* imaginary, float* output) noexcept override {
    for (int k = 0; k <= n_ / 2; ++k)
      data_[static_cast<std::size_t>(k)] = {real[k], imaginary[k]};
    // The upper half is rebuilt by conjugate symmetry (bin k from bin n - k), so the result of the
    // full transform is real and only its real part is kept.
    for (int k = n_ / 2 + 1; k < n_; ++k)
      data_[static_cast<std::size_t>(k)] = std::conj(data_[static_cast<std::size_t>(n_ - k)]);
    // The inverse applies no 1 / n scaling, so a forward transform followed by an inverse one
    // returns the input times n.
    transform(1.0);
    for (int i = 0; i < n_; ++i)
      output[i] = static_cast<float>(data_[static_cast<std::size_t>(i)].real());
  }

  // The factory hands each requested size its own instance, with its own twiddles and scratch
  // buffer.
  static std::unique_ptr<dsp::convolution::RealFft> make(int size) {
    return std::make_unique<ReferenceFft>(size);
  }

private:
  // In-place iterative Cooley-Tukey; sign -1 forward, +1 inverse, no scaling.
  void transform(double sign) noexcept {
    const auto n = static_cast<std::size_t>(n_);
    // Here j is i with its bits reversed: the inner loop adds one to j from the top bit down. For
    // n = 8 the pairs are i = 1 with j = 4, i = 3 with j = 6, and i = 2 with j = 2.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
      std::size_t bit = n >> 1;
      for (; j & bit; bit >>= 1)
        j ^= bit;
      j ^= bit;
      // Each pair is swapped only once, on its smaller index; self-reversed indices stay where
      // they are.
      if (i < j)
        std::swap(data_[i], data_[j]);
    }
    // The butterfly spans double in each pass, from 2 up to n, and the stride into the twiddle
    // table halves to match.
    for (std::size_t length = 2; length <= n; length <<= 1) {
      const std::size_t step = n / length;
      for (std::size_t start = 0; start < n; start += length)
        for (std::size_t k = 0; k < length / 2; ++k) {
          const std::complex<double> t = twiddles_[k * step];
          // The inverse uses the conjugate twiddle, e^(+2 pi i k / n), which is the only thing
          // that differs between the two directions.
          const std::complex<double> w = sign < 0.0 ? t : std::conj(t);
          const auto a = data_[start + k];
          const auto b = data_[start + k + length / 2] * w;
          data_[start + k] = a + b;
          data_[start + k + length / 2] = a - b;
        }
    }
  }

  int n_;
  std::vector<std::complex<double>> data_;
  std::vector<std::complex<double>> twiddles_; // e^(-2 pi i k / n), k < n / 2
};

} // namespace norva::testing
