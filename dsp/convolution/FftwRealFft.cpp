#include "dsp/convolution/FftwRealFft.h"

#if NORVA_HAVE_FFTW

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <new>

namespace norva::dsp::convolution {
namespace {

// FFTW's planner and plan destruction share global state: one lock for the whole process.
std::mutex& plannerMutex() {
  static std::mutex mutex;
  return mutex;
}

class FftwRealFft final : public RealFft {
public:
  explicit FftwRealFft(int n) : n_(n), bins_(n / 2 + 1) {
    // Buffers from fftwf_malloc carry the alignment FFTW's vector code wants; the plans are
    // made on them and always run on them (never FFTW_UNALIGNED, which would allocate).
    time_ = static_cast<float*>(fftwf_malloc(sizeof(float) * static_cast<std::size_t>(n_)));
    spectrum_ = static_cast<fftwf_complex*>(
        fftwf_malloc(sizeof(fftwf_complex) * static_cast<std::size_t>(bins_)));
    if (time_ == nullptr || spectrum_ == nullptr) {
      release();
      throw std::bad_alloc();
    }
    {
      const std::lock_guard<std::mutex> lock(plannerMutex());
      forward_ = fftwf_plan_dft_r2c_1d(n_, time_, spectrum_, FFTW_ESTIMATE);
      inverse_ = fftwf_plan_dft_c2r_1d(n_, spectrum_, time_, FFTW_ESTIMATE);
    }
    if (forward_ == nullptr || inverse_ == nullptr) {
      release();
      throw std::bad_alloc();
    }
  }
  ~FftwRealFft() override { release(); }
  FftwRealFft(const FftwRealFft&) = delete;
  FftwRealFft& operator=(const FftwRealFft&) = delete;

  int size() const noexcept override { return n_; }

  void forward(const float* input, float* real, float* imaginary) noexcept override {
    std::copy_n(input, n_, time_);
    fftwf_execute(forward_);
    for (int k = 0; k < bins_; ++k) {
      real[k] = spectrum_[k][0];
      imaginary[k] = spectrum_[k][1];
    }
  }

  void inverse(const float* real, const float* imaginary, float* output) noexcept override {
    for (int k = 0; k < bins_; ++k) {
      spectrum_[k][0] = real[k];
      spectrum_[k][1] = imaginary[k];
    }
    fftwf_execute(inverse_); // destroys spectrum_, which is filled anew every time
    std::copy_n(time_, n_, output);
  }

private:
  void release() noexcept {
    {
      const std::lock_guard<std::mutex> lock(plannerMutex());
      if (forward_ != nullptr)
        fftwf_destroy_plan(forward_);
      if (inverse_ != nullptr)
        fftwf_destroy_plan(inverse_);
    }
    forward_ = inverse_ = nullptr;
    fftwf_free(time_);
    fftwf_free(spectrum_);
    time_ = nullptr;
    spectrum_ = nullptr;
  }

  int n_;
  int bins_;
  float* time_ = nullptr;
  fftwf_complex* spectrum_ = nullptr;
  fftwf_plan forward_ = nullptr;
  fftwf_plan inverse_ = nullptr;
};

} // namespace

std::unique_ptr<RealFft> makeFftwRealFft(int size) {
  return std::make_unique<FftwRealFft>(size);
}

} // namespace norva::dsp::convolution

#endif
