// The short stress run of every model: a storm of random playing (all keys, repeated notes,
// glissandi, pedal storms, una corda and sostenuto toggling) with every parameter thrown to
// its extremes and anywhere between while it plays. The level handed to the output stage stays
// below +12 dBFS, the output stays finite and free of subnormals, and once everything is let
// go every note dies away. norva-corvel-stress runs the long version.
#include "tools/stress/StressRun.h"
#include "piano/model/ModelRegistry.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace norva::piano {
namespace {

class StressRun : public ::testing::TestWithParam<ModelEntry> {};

TEST_P(StressRun, StaysStableAndEveryNoteDiesAfterItsRelease) {
  testing::ScopedConfigFolder config;
  for (const std::uint32_t seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    stress::StressSettings settings;
    settings.model = GetParam().kind;
    settings.seconds = 2.0;
    settings.seed = seed;
    settings.ringOutLimit = 40.0;
    const auto figures = stress::runStress(settings);
    EXPECT_LT(figures.peakBeforeOutputDb, 12.0f);
    EXPECT_GT(figures.peakBeforeOutputDb, -40.0f) << "the storm sounds";
    EXPECT_EQ(figures.unusableSamples, 0);
    EXPECT_GE(figures.ringOutSeconds, 0.0) << figures.keysStillSounding << " keys still sound";
    EXPECT_EQ(figures.keysStillSounding, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, StressRun, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<ModelEntry>& entry) {
                           return std::string(entry.param.stem);
                         });

} // namespace
} // namespace norva::piano
