// The peak of a signal through eight lanes: the largest magnitude, whatever the length and
// wherever it lies, never below the floor, passing over NaNs.
#include "dsp/Simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace norva::dsp {
namespace {

TEST(PeakOf, FindsTheLargestMagnitudeAtEveryPlaceAndLength) {
  for (const std::size_t count : {1u, 3u, 7u, 8u, 9u, 16u, 31u, 256u}) {
    for (std::size_t at = 0; at < count; ++at) {
      std::vector<float> x(count);
      for (std::size_t i = 0; i < count; ++i)
        x[i] = 0.25f * std::sin(0.7f * static_cast<float>(i));
      x[at] = (at % 2 == 0 ? -1.0f : 1.0f) * 0.75f;
      ASSERT_EQ(peakOf(x.data(), count), 0.75f) << count << " " << at;
    }
  }
}

TEST(PeakOf, KeepsTheFloorAndPassesOverNaN) {
  std::vector<float> x(21, -0.125f);
  EXPECT_EQ(peakOf(x.data(), 0, 0.5f), 0.5f);
  EXPECT_EQ(peakOf(x.data(), x.size(), 0.5f), 0.5f);
  EXPECT_EQ(peakOf(x.data(), x.size(), 0.0f), 0.125f);
  x[3] = x[20] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(peakOf(x.data(), x.size()), 0.125f);
}

} // namespace
} // namespace norva::dsp
