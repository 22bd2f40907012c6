// The engine's parts on their own: pulses land where and as large as they were scheduled,
// the direct path pans and high-passes, the port filters follow their plain references, keys
// side by side filter exactly as keys alone.
#include "piano/engine/DirectPath.h"
#include "piano/engine/KeyLanes.h"
#include "piano/engine/PortFilters.h"
#include "piano/engine/PulseRings.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>

namespace norva::piano {
namespace {

constexpr double kRate = 48000.0;

TEST(PulseRings, PulsesArriveAfterTheirDelayAndSumToTheirAmount) {
  PulseRings rings;
  rings.prepare(kRate);
  rings.reset();
  rings.knock(2, 0.001, 0.5, 0.002); // 48 samples, 96 samples on
  rings.port(7, 0.001, 0.25, 0.0);
  rings.frame(0.001, 0.125, 0.0);
  ASSERT_TRUE(rings.pending());
  std::array<SectionBlock, kZones> knocks{};
  std::array<SectionBlock, kPorts> ports{};
  SectionBlock frame{};
  rings.render(kMaxSection, knocks, ports, frame);
  rings.advance(kMaxSection);
  for (std::size_t i = 0; i < 96; ++i)
    ASSERT_EQ(knocks[2][i], 0.0f) << i;
  EXPECT_GT(knocks[2][96], 0.0f);
  EXPECT_NEAR(std::accumulate(knocks[2].begin(), knocks[2].end(), 0.0), 0.5, 1e-6);
  // Port and frame pulses are forces: scaled by the rate (the frame by 20 times that).
  EXPECT_NEAR(std::accumulate(ports[7].begin(), ports[7].end(), 0.0), 0.25 * kRate, 1e-2);
  EXPECT_NEAR(std::accumulate(frame.begin(), frame.end(), 0.0), 20.0 * 0.125 * kRate, 1e-1);
  EXPECT_FALSE(rings.pending());
  // Read samples are cleared: the ring comes round empty.
  for (std::size_t pass = 0; pass < PulseRings::kLength / kMaxSection; ++pass) {
    knocks = {};
    rings.pending() ? rings.render(kMaxSection, knocks, ports, frame) : void();
    rings.advance(kMaxSection);
  }
  EXPECT_FALSE(rings.pending());
}

// A pulse that runs over the end of the ring comes out as the same samples as one that does not.
TEST(PulseRings, APulseAcrossTheRingsEndKeepsItsSamples) {
  const auto play = [](std::size_t offset) {
    PulseRings rings;
    rings.prepare(kRate);
    rings.reset();
    rings.advance(offset);
    rings.knock(1, 0.004, 0.5, 0.0001); // 192 samples, 4 on
    std::array<SectionBlock, kZones> knocks{};
    std::array<SectionBlock, kPorts> ports{};
    SectionBlock frame{};
    rings.render(kMaxSection, knocks, ports, frame);
    return knocks[1];
  };
  const SectionBlock straight = play(0);
  EXPECT_NEAR(std::accumulate(straight.begin(), straight.end(), 0.0), 0.5, 1e-6);
  for (const std::size_t offset : {PulseRings::kLength - 100, PulseRings::kLength - 4})
    EXPECT_EQ(play(offset), straight) << offset;
}

TEST(PulseRings, APulseNeverReachesPastItsReach) {
  PulseRings rings;
  rings.prepare(kRate);
  rings.reset();
  rings.knock(0, 1.0, 1.0, 0.0); // a second asked for, the ring holds 1792 samples of it
  std::array<SectionBlock, kZones> knocks{};
  std::array<SectionBlock, kPorts> ports{};
  SectionBlock frame{};
  double sum = 0.0;
  for (std::size_t pass = 0; pass < PulseRings::kLength / kMaxSection; ++pass) {
    if (rings.pending())
      rings.render(kMaxSection, knocks, ports, frame);
    else
      knocks = {};
    for (const float x : knocks[0])
      sum += x;
    rings.advance(kMaxSection);
  }
  EXPECT_NEAR(sum, 1.0, 1e-5);
}

TEST(DirectPath, PansByPlaceAndHighPasses) {
  DirectPath direct;
  direct.prepare(kRate);
  const struct {
    float width, position;
    std::size_t key;
    float left, right;
  } cases[] = {
      {0.0f, 0.5f, 43, 0.70711f * 0.99997f, 0.70711f * 0.99997f}, // no width: in the middle
      {1.0f, 0.0f, 87, 0.0f, 0.4f},         // far right, a keyboard away: 1 / (1 + 1.5)
      {1.0f, 0.5f, 0, 0.72727f, 0.0f},      // far left, half a keyboard away: 1 / 1.375
      {0.7f, 0.5f, 87, 0.16978f, 0.70718f}, // 0.7 of the way right: the angle 0.425 pi
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    direct.setImage(c.width, c.position);
    EXPECT_NEAR(direct.leftGain(c.key), c.left, 1e-4);
    EXPECT_NEAR(direct.rightGain(c.key), c.right, 1e-4);
  }
  // A constant input dies away through the high-pass, and the filter comes to rest.
  SectionBlock left{}, right{};
  double last = 1.0;
  for (int block = 0; block < 2000; ++block) {
    left.fill(1.0f);
    right.fill(-1.0f);
    direct.process(left, right, kMaxSection, 0.5f);
    last = left[kMaxSection - 1];
  }
  // (down to the rounding step of the state near full scale)
  EXPECT_LT(std::abs(last), 1e-4);
  EXPECT_FLOAT_EQ(left[0], -right[0]);
}

TEST(PortFilters, FollowTheirPlainReferences) {
  PortFilters filters;
  const double sampleTime = 1.0 / kRate, crossover = 300.0;
  filters.setCrossover(crossover, sampleTime);
  std::array<SectionBlock, kPorts> in{}, low{}, drive{};
  std::uint32_t x = 22222u;
  for (auto& row : in)
    for (float& v : row) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      v = static_cast<float>(x) / 4294967296.0f - 0.5f;
    }
  std::array<float, kPorts> scale{};
  for (std::size_t p = 0; p < kPorts; ++p)
    scale[p] = 0.5f + static_cast<float>(p);
  filters.lowPass(in, low, kMaxSection);
  filters.sympatheticDrive(in, scale, drive, kMaxSection);
  // Low-pass: the Butterworth difference equation; drive: the input less its smoothed copy,
  // differentiated and scaled.
  const auto c = dsp::filters::butterworthLowPass(crossover, sampleTime);
  const double smoothing = 1.0 - std::exp(-2.0 * std::numbers::pi * crossover * sampleTime);
  for (std::size_t p = 0; p < kPorts; ++p) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, s = 0, previous = 0;
    for (std::size_t i = 0; i < kMaxSection; ++i) {
      const double v = in[p][i];
      const double y = c.b0 * v + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
      x2 = x1, x1 = v, y2 = y1, y1 = y;
      ASSERT_NEAR(low[p][i], y, 1e-6) << p << " " << i;
      s += smoothing * (v - s);
      const double h = v - s;
      ASSERT_NEAR(drive[p][i], scale[p] * (h - previous), 1e-4 * scale[p]) << p << " " << i;
      previous = h;
    }
  }
}

// The ports run side by side in vectors: each port's samples are bit for bit those of its own
// filter state run alone (BiquadState, OnePoleState), over two sections (the states carry).
TEST(PortFilters, EachPortFiltersExactlyAsAlone) {
  PortFilters filters;
  const double sampleTime = 1.0 / kRate, crossover = 1171.0;
  filters.setCrossover(crossover, sampleTime);
  const auto c = dsp::filters::butterworthLowPass(crossover, sampleTime);
  const float smoothing = dsp::filters::smoothingForCutoff(crossover, sampleTime);
  std::array<dsp::filters::BiquadState, kPorts> lowAlone{};
  std::array<dsp::filters::OnePoleState, kPorts> smoothAlone{};
  std::array<float, kPorts> previous{}, scale{};
  for (std::size_t p = 0; p < kPorts; ++p)
    scale[p] = 0.25f + 0.5f * static_cast<float>(p);
  std::uint32_t x = 4242u;
  for (std::size_t count : {kMaxSection, std::size_t{37}}) {
    std::array<SectionBlock, kPorts> in{}, low{}, drive{};
    for (auto& row : in)
      for (float& v : row) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        v = static_cast<float>(x) / 4294967296.0f - 0.5f;
      }
    filters.lowPass(in, low, count);
    filters.sympatheticDrive(in, scale, drive, count);
    for (std::size_t p = 0; p < kPorts; ++p)
      for (std::size_t i = 0; i < count; ++i) {
        const auto y = static_cast<float>(lowAlone[p].process(in[p][i], c));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(low[p][i]), std::bit_cast<std::uint32_t>(y))
            << p << " " << i;
        const float h = in[p][i] - smoothAlone[p].smooth(in[p][i], smoothing);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(drive[p][i]),
                  std::bit_cast<std::uint32_t>(scale[p] * (h - previous[p])))
            << p << " " << i;
        previous[p] = h;
      }
    for (auto& state : lowAlone)
      state.settle();
  }
}

// Every lane of the keys side by side gives the samples and states of one key filtered alone
// (the engine's golden renders rest on it), whatever the number of keys and the length.
TEST(KeyLanes, EachLaneFiltersExactlyAsOneKeyAlone) {
  struct Case {
    std::size_t lanes, count;
  };
  for (const Case c : {Case{1, kMaxSection}, Case{3, 1}, Case{4, 4}, Case{5, 3}, Case{8, 5},
                       Case{7, 255}, Case{8, kMaxSection}}) {
    SCOPED_TRACE(::testing::Message() << c.lanes << " keys, " << c.count << " samples");
    auto lanes = std::make_unique<KeyLanes>();
    std::array<float, KeyLanes::kWidth> coefficients{};
    std::array<KeyLanes::HighPass, KeyLanes::kWidth> states{}, reference{};
    std::array<KeyLanes::HighPass*, KeyLanes::kWidth> statePointers{};
    std::array<SectionBlock, KeyLanes::kWidth> inputs{};
    std::uint32_t x = 777u + static_cast<std::uint32_t>(c.count);
    const auto next = [&x] {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      return static_cast<float>(x) / 4294967296.0f - 0.5f;
    };
    for (std::size_t l = 0; l < c.lanes; ++l) {
      coefficients[l] = 0.001f + 0.03f * static_cast<float>(l);
      states[l] = reference[l] = {dsp::filters::OnePoleState{next()}, {next()}};
      statePointers[l] = &states[l];
      for (std::size_t i = 0; i < c.count; ++i)
        inputs[l][i] = lanes->row(l, c.count)[i] = next();
    }
    lanes->highPass(c.lanes, c.count, coefficients, statePointers);
    for (std::size_t l = 0; l < c.lanes; ++l) {
      auto& [h1, h2] = reference[l];
      const std::span<float> row = lanes->row(l, c.count);
      for (std::size_t i = 0; i < c.count; ++i) {
        const float y = inputs[l][i] - h1.smooth(inputs[l][i], coefficients[l]);
        const float y2 = y - h2.smooth(y, coefficients[l]);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(row[i]), std::bit_cast<std::uint32_t>(y2))
            << "key " << l << " sample " << i;
      }
      EXPECT_EQ(states[l][0].s, h1.s) << "key " << l;
      EXPECT_EQ(states[l][1].s, h2.s) << "key " << l;
    }
  }
}

} // namespace
} // namespace norva::piano
