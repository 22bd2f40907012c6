// The engine's stages on their own: the frame rings only from what drives it, the noises do
// not depend on where the sections are cut, the keys write over whatever a section left.
#include "piano/documents/BoardDocuments.h"
#include "piano/engine/FrameStage.h"
#include "piano/engine/KeyStage.h"
#include "piano/engine/NoiseStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace norva::piano {
namespace {

constexpr double kRate = 48000.0;

float peakOf(const SectionBlock& block, std::size_t count) {
  float peak = 0.0f;
  for (std::size_t i = 0; i < count; ++i)
    peak = std::max(peak, std::abs(block[i]));
  return peak;
}

// Without port forces or a knock the frame adds nothing (a stale frame-knock row is not read),
// after a knock it rings on into the next sections, and its peak is reported once.
TEST(FrameStage, RingsAfterAKnockAndIsSilentAtRest) {
  FrameStage frame;
  frame.prepare(kRate);
  frame.setBoard(boardData(ModelKind::smallGrand));
  auto buses = std::make_unique<SectionBuses>();
  buses->frameKnock.fill(1.0f); // left over from an earlier section
  for (int section = 0; section < 4; ++section) {
    frame.render(kMaxSection, *buses, false, 1.0f, 1.0f);
    ASSERT_EQ(peakOf(buses->soundboardLeft, kMaxSection), 0.0f) << section;
    ASSERT_EQ(peakOf(buses->soundboardRight, kMaxSection), 0.0f) << section;
  }
  EXPECT_EQ(frame.takePeak(), 0.0f);

  buses->frameKnock.fill(0.0f);
  buses->frameKnock[10] = 1.0f;
  frame.render(kMaxSection, *buses, true, 1.0f, 1.0f);
  EXPECT_GT(peakOf(buses->soundboardLeft, kMaxSection), 0.0f);
  // The frame is heard the same on both sides.
  EXPECT_EQ(buses->soundboardLeft, buses->soundboardRight);
  const float peak = frame.takePeak();
  EXPECT_GT(peak, 0.0f);
  EXPECT_EQ(frame.takePeak(), 0.0f);

  buses->soundboardLeft.fill(0.0f);
  buses->soundboardRight.fill(0.0f);
  buses->frameKnock.fill(0.0f);
  // It rings on after the knock, scaled by the gain.
  frame.render(kMaxSection, *buses, false, 1.0f, 0.5f);
  const float ringing = peakOf(buses->soundboardLeft, kMaxSection);
  EXPECT_GT(ringing, 0.0f);
  EXPECT_NEAR(ringing, 0.5f * frame.takePeak(), 1e-6f * ringing);

  frame.reset();
  EXPECT_EQ(frame.takePeak(), 0.0f);
  buses->soundboardLeft.fill(0.0f);
  buses->soundboardRight.fill(0.0f);
  frame.render(kMaxSection, *buses, false, 1.0f, 1.0f);
  EXPECT_EQ(peakOf(buses->soundboardLeft, kMaxSection), 0.0f);
}

// Plays a stroke and then the sustain pedal through a noise stage at fixed samples, in sections
// of the given lengths (repeated, and ended at the pedal), and returns the zones up to the pedal
// (the stroke's impact noise alone: the board's knock is taken away, so the action does not
// sound) followed by the pedal's noise on the strings. (The two draw from one stream, so while
// both sound their draws interleave by section: the pedal comes after the impact noise.)
std::vector<float> noiseOf(const std::vector<std::size_t>& cuts) {
  constexpr std::size_t kPedal = 12000, kTotal = 120000;
  BoardData board = boardData(ModelKind::smallGrand);
  board.knock = 0.0;
  auto noise = std::make_unique<NoiseStage>();
  noise->prepare(kRate);
  noise->setActionNoise(2.0f);
  noise->setOutputLevel(0.5f);
  auto buses = std::make_unique<SectionBuses>();
  auto strings = std::make_unique<std::array<SectionBlock, kPorts>>();
  std::vector<float> zones, pedal;
  std::size_t done = 0;
  for (std::size_t c = 0; done < kTotal; ++c) {
    if (done == 0)
      noise->keyDown(30, 51, 4.0, 1.2, board);
    if (done == kPedal) {
      EXPECT_TRUE(noise->isQuiet());
      EXPECT_TRUE(noise->pedalMoved(0.0f, 1.0f, board));
    }
    const std::size_t n = std::min(cuts[c % cuts.size()], (done < kPedal ? kPedal : kTotal) - done);
    noise->startSection(n);
    for (auto& row : buses->zones)
      std::fill_n(row.data(), n, 0.0f);
    noise->render(n, *buses);
    for (auto& row : *strings)
      std::fill_n(row.data(), n, 0.0f);
    noise->addPedalNoise(*strings, n);
    for (std::size_t i = 0; i < n; ++i) {
      if (done < kPedal)
        for (std::size_t z = 0; z < kZones; ++z)
          zones.push_back(buses->zones[z][i]);
      for (std::size_t p = 0; p < kPorts; ++p)
        pedal.push_back((*strings)[p][i]);
    }
    noise->finishSection(n);
    done += n;
  }
  zones.insert(zones.end(), pedal.begin(), pedal.end());
  return zones;
}

TEST(NoiseStage, ImpactAndPedalNoiseDoNotDependOnWhereTheSectionsAreCut) {
  const std::vector<float> whole = noiseOf({kMaxSection});
  // Both noises sound, and both have died away by the end.
  const auto peakBetween = [&whole](std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i)
      peak = std::max(peak, std::abs(whole[i]));
    return peak;
  };
  const std::size_t zoneValues = 12000 * kZones;
  ASSERT_EQ(whole.size(), zoneValues + 120000 * kPorts);
  EXPECT_GT(peakBetween(0, 48 * kZones), 0.01f);
  EXPECT_EQ(peakBetween(zoneValues - 48 * kZones, zoneValues), 0.0f);
  const std::size_t pedal = zoneValues + 12000 * kPorts;
  EXPECT_EQ(peakBetween(zoneValues, pedal), 0.0f);
  EXPECT_GT(peakBetween(pedal, pedal + 48 * kPorts), 0.01f);
  EXPECT_EQ(peakBetween(whole.size() - 48 * kPorts, whole.size()), 0.0f);
  for (const auto& cuts : {std::vector<std::size_t>{1}, std::vector<std::size_t>{7, 256, 100},
                           std::vector<std::size_t>{64, 3, 255, 1, 128}}) {
    const std::vector<float> cut = noiseOf(cuts);
    ASSERT_EQ(cut.size(), whole.size());
    std::size_t first = 0;
    while (first < cut.size() && cut[first] == whole[first])
      ++first;
    EXPECT_EQ(first, cut.size()) << "first difference at value " << first << " with cuts of "
                                 << cuts.front();
  }
}

// A section writes the keys' sound over the rows: what an earlier section left there is gone,
// also when no key sounds.
TEST(KeyStage, WritesOverTheRowsOfAnEarlierSection) {
  auto board = std::make_unique<Soundboard>(embeddedBoards());
  board->prepare(kRate);
  board->select(ModelKind::smallGrand);
  auto keys = std::make_unique<KeyStage>();
  keys->prepare(kRate);
  keys->setModel(scaleDesign(ModelKind::smallGrand), *board);
  keys->setImage(0.7f, 0.5f);
  auto buses = std::make_unique<SectionBuses>();
  const auto fill = [&buses](float value) {
    for (auto& row : buses->ports)
      row.fill(value);
    for (auto& row : buses->zones)
      row.fill(value);
    buses->directLeft.fill(value);
    buses->directRight.fill(value);
  };
  const auto silent = [&buses](std::size_t count) {
    float peak = 0.0f;
    for (const auto& row : buses->ports)
      peak = std::max(peak, peakOf(row, count));
    for (const auto& row : buses->zones)
      peak = std::max(peak, peakOf(row, count));
    return std::max({peak, peakOf(buses->directLeft, count), peakOf(buses->directRight, count)}) ==
           0.0f;
  };
  fill(0.5f);
  EXPECT_FALSE(keys->render(100, *buses, board->data()));
  EXPECT_TRUE(silent(100));
  EXPECT_TRUE(keys->fellSilent().empty());

  Strike stroke;
  stroke.hammerSpeed = 3.0;
  (*keys)[39].strike(stroke);
  ASSERT_TRUE((*keys)[39].isSounding());
  EXPECT_TRUE(keys->render(kMaxSection, *buses, board->data()));
  EXPECT_FALSE(silent(kMaxSection));
  fill(0.5f);
  keys->reset();
  EXPECT_EQ(keys->countSounding(), 0);
  EXPECT_FALSE(keys->render(kMaxSection, *buses, board->data()));
  EXPECT_TRUE(silent(kMaxSection));
}

} // namespace
} // namespace norva::piano
