// The fallback transform on the framework's FFT: the same spectra as the plain reference for
// every size the convolvers use, convolution as exact as on the other backends, and nothing
// allocated while it runs.
#include "piano/body/JuceRealFft.h"

#include "dsp/convolution/FftwRealFft.h"
#include "dsp/convolution/PartitionedConvolver.h"
#include "piano/body/BodyFft.h"
#include "tests/dsp/convolution/ConvolutionCheck.h"
#include "tests/dsp/convolution/ReferenceFft.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace norva::piano {
namespace {

struct Backend {
  const char* name;
  dsp::convolution::RealFftFactory factory;
};

// The transforms a body can be built with.
std::vector<Backend> buildable() {
  std::vector<Backend> all{{"Juce", &makeJuceRealFft}};
#if NORVA_HAVE_FFTW
  all.push_back({"Fftw", &dsp::convolution::makeFftwRealFft});
#endif
  return all;
}

class BodyTransform : public ::testing::TestWithParam<Backend> {};

// Forward spectra agree with the reference, the inverse gives size times the signal back, and
// neither allocates, for every size from 2 to 65536.
TEST_P(BodyTransform, MatchesTheReferenceAtEverySize) {
  for (int size = 2; size <= 65536; size *= 2) {
    auto fft = GetParam().factory(size);
    testing::ReferenceFft reference(size);
    ASSERT_EQ(fft->size(), size);
    std::vector<float> x(static_cast<std::size_t>(size)), back(x.size());
    std::mt19937 random(static_cast<std::uint32_t>(size));
    std::uniform_real_distribution<float> white(-1.0f, 1.0f);
    for (float& v : x)
      v = white(random);
    const auto bins = static_cast<std::size_t>(size / 2 + 1);
    std::vector<float> re(bins), im(bins), refRe(bins), refIm(bins);
    reference.forward(x.data(), refRe.data(), refIm.data());
    {
      testing::AllocationGuard guard;
      fft->forward(x.data(), re.data(), im.data());
      fft->inverse(re.data(), im.data(), back.data());
      EXPECT_EQ(guard.violations(), 0) << "size " << size;
    }
    // Float rounding grows with the square root of the size times its logarithm.
    const double scale = std::sqrt(static_cast<double>(size));
    double spectrumError = 0.0, roundTripError = 0.0;
    for (std::size_t k = 0; k < bins; ++k)
      spectrumError = std::max(
          {spectrumError, std::abs(double(re[k]) - refRe[k]), std::abs(double(im[k]) - refIm[k])});
    for (std::size_t i = 0; i < x.size(); ++i)
      roundTripError = std::max(roundTripError, std::abs(double(back[i]) / size - double(x[i])));
    EXPECT_LT(spectrumError, 1e-5 * scale * std::log2(size)) << "size " << size;
    EXPECT_LT(roundTripError, 1e-5) << "size " << size;
  }
}

// The convolver on this transform, across the stage boundaries and up to a 4.2 s room.
TEST_P(BodyTransform, ConvolvesAsTheDirectSum) {
  for (const int length : {1, 255, 1025, 8193, 65537, 201600})
    for (const int calls : {37, testing::kRandomCalls}) {
      std::size_t worst = 0;
      EXPECT_LT(testing::convolverError(GetParam().factory, length, calls, &worst), 1e-5)
          << "length " << length << ", " << testing::patternName(calls) << ", worst at " << worst;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, BodyTransform, ::testing::ValuesIn(buildable()),
                         [](const ::testing::TestParamInfo<Backend>& row) {
                           return std::string(row.param.name);
                         });

// The build picks FFTW when it found it.
TEST(BodyFft, UsesFftwWhenBuiltWithIt) {
  EXPECT_STREQ(bodyFftName(), NORVA_HAVE_FFTW ? "FFTW" : "JUCE");
  EXPECT_EQ(bodyFftFactory()(64)->size(), 64);
}

} // namespace
} // namespace norva::piano
