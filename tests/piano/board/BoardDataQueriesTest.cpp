// The board queries on small hand-made records: interpolation over notes, partial levels,
// dynamics, radiation correction, far compensation and zone weights.
#include "piano/board/BoardData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace norva::piano {
namespace {

TEST(BoardDataQueries, InterpolatesOverNotesAndHoldsTheEnds) {
  const std::vector<double> notes{21, 60, 108};
  const std::vector<double> values{1, 3, -1};
  EXPECT_DOUBLE_EQ(interpolateOverNotes(notes, values, 0), 1);
  EXPECT_DOUBLE_EQ(interpolateOverNotes(notes, values, 21), 1);
  // 40.5 lies halfway between 21 and 60, so the value lies halfway between 1 and 3.
  EXPECT_DOUBLE_EQ(interpolateOverNotes(notes, values, 40.5), 2);
  EXPECT_DOUBLE_EQ(interpolateOverNotes(notes, values, 60), 3);
  // 84 lies halfway between 60 and 108: (3 + (−1)) / 2 = 1.
  EXPECT_DOUBLE_EQ(interpolateOverNotes(notes, values, 84), 1);
  EXPECT_DOUBLE_EQ(interpolateOverNotes(notes, values, 200), -1);
  // Repeated breakpoints jump instead of dividing by zero.
  EXPECT_DOUBLE_EQ(interpolateOverNotes({21, 60, 60, 108}, {0, 1, 5, 5}, 61), 5);
}

TEST(BoardDataQueries, EmptyTablesAreNeutral) {
  const BoardData board;
  EXPECT_DOUBLE_EQ(board.keyModalLevel(60), 1);
  EXPECT_DOUBLE_EQ(board.keyZoneLevel(60), 1);
  EXPECT_DOUBLE_EQ(board.partialLevel(60, 3), 1);
  EXPECT_DOUBLE_EQ(board.dynamicsSpeedFactor(60, 0.5), 1);
  // Without a table the knock goes wholly to the first share.
  EXPECT_EQ(board.knockShares(60), (std::pair<double, double>{1, 0}));
}

TEST(BoardDataQueries, CouplingCalibrationGrowsPerPartialUpToItsLimit) {
  BoardData board;
  board.bridgeCoupling.perPartial = 0.5;
  board.bridgeCoupling.partialLimit = 3.0;
  // Without notes only the per-partial growth counts.
  EXPECT_DOUBLE_EQ(board.couplingCalibration(60, 1), 1.0);
  EXPECT_DOUBLE_EQ(board.couplingCalibration(60, 3), 2.0);
  // The growth 1 + 0.5 × (partial − 1) gives 1 at partial 1 and 2 at partial 3; at partial 40 it
  // is held at the limit of 3.
  EXPECT_DOUBLE_EQ(board.couplingCalibration(60, 40), 3.0);
  board.bridgeCoupling.notes = {21, 60, 108};
  board.bridgeCoupling.factor = {0.5, 1.0, 2.0};
  board.bridgeCoupling.fundamental = {1.0, 2.0, 1.0};
  EXPECT_DOUBLE_EQ(board.couplingCalibration(60, 1), 2.0); // factor 1 x fundamental 2
  EXPECT_DOUBLE_EQ(board.couplingCalibration(60, 2), 1.5); // fundamental only on partial 1
  // At note 84 the factor interpolates to 1.5; partial 5 grows to 1 + 0.5 × 4 = 3, which meets the
  // limit.
  EXPECT_DOUBLE_EQ(board.couplingCalibration(84, 5), 3.0 * 1.5);
}

TEST(BoardDataQueries, PartialLevelReadsColumnsAndTheTopEightAverage) {
  BoardData board;
  board.partials.notes = {40, 80};
  std::array<float, 48> low{};
  std::array<float, 48> high{};
  for (std::size_t i = 0; i < 48; ++i) {
    low[i] = -static_cast<float>(i);
    high[i] = 0.0f;
  }
  board.partials.db = {low, high};
  // Partials of 0 and below are neutral; partial p reads column p − 1, so partial 21 gives −20 dB.
  EXPECT_DOUBLE_EQ(board.partialLevel(40, 0), 1);
  EXPECT_DOUBLE_EQ(board.partialLevel(40, -3), 1);
  EXPECT_NEAR(board.partialLevel(40, 21), std::pow(10.0, -20.0 / 20.0), 1e-12);
  // Note 60 lies midway between the −20 dB at note 40 and the 0 dB at note 80.
  EXPECT_NEAR(board.partialLevel(60, 21), std::pow(10.0, -10.0 / 20.0), 1e-12);
  // Above 48: mean of columns 40..47 (-40 .. -47 dB, mean -43.5).
  EXPECT_NEAR(board.partialLevel(20, 60), std::pow(10.0, -43.5 / 20.0), 1e-12);
  // Every partial above 48 shares the same tail average.
  EXPECT_NEAR(board.partialLevel(40, 128), board.partialLevel(40, 49), 1e-15);
}

TEST(BoardDataQueries, DynamicsAreBilinearAndClampedInBothDirections) {
  BoardData board;
  board.dynamics.notes = {30, 90};
  board.dynamics.velocities = {20, 100};
  board.dynamics.db = {{-24, 0}, {0, 24}};
  // The factor is 10^(dB/24), with velocity given as a fraction of 127.
  const auto expectDb = [&](double note, double velocity, double db) {
    EXPECT_NEAR(board.dynamicsSpeedFactor(note, velocity), std::pow(10.0, db / 24.0), 1e-12)
        << note << " " << velocity;
  };
  expectDb(30, 20.0 / 127.0, -24);
  expectDb(60, 60.0 / 127.0, 0); // centre of the square
  expectDb(90, 100.0 / 127.0, 24);
  expectDb(10, 0.0, -24); // both below: held at the corner
  expectDb(120, 1.0, 24); // both above
  // The velocity is held at 100; note 60 lies midway between 0 dB and 24 dB.
  expectDb(60, 1.0, 12);  // velocity held at 100
}

TEST(BoardDataQueries, RadiationCorrectionByThirdOctave) {
  BoardData board;
  for (std::size_t i = 0; i < 28; ++i)
    board.radiationDb[i] = static_cast<double>(i) * 2.0;
  EXPECT_DOUBLE_EQ(board.radiationCorrectionDb(1000.0), 30.0);  // entry 15
  EXPECT_DOUBLE_EQ(board.radiationCorrectionDb(20000.0), 54.0); // entry 27
  EXPECT_DOUBLE_EQ(board.radiationCorrectionDb(0.5), 0.0);      // entry 0
  EXPECT_DOUBLE_EQ(board.radiationCorrectionDb(0.0), 0.0);
  EXPECT_DOUBLE_EQ(board.radiationCorrectionDb(31.25), 0.0);
  // Half a third-octave above 1 kHz interpolates midway between entries 15 (30 dB) and 16 (32 dB).
  EXPECT_NEAR(board.radiationCorrectionDb(1000.0 * std::pow(2.0, 0.5 / 3.0)), 31.0, 1e-9);
}

TEST(BoardDataQueries, FarCompensationIsTheRatioOfDistanceSums) {
  BoardData board;
  for (auto& zone : board.zones) {
    zone.microphones[BoardData::close][BoardData::left].distance = 0.5f;
    zone.microphones[BoardData::close][BoardData::right].distance = 1.5f;
    zone.microphones[BoardData::far][BoardData::left].distance = 2.0f;
    zone.microphones[BoardData::far][BoardData::right].distance = 4.0f;
  }
  // The far distances sum to 6 and the close ones to 2, giving 3.
  EXPECT_DOUBLE_EQ(board.farLevelCompensation(), 3.0);
  for (auto& zone : board.zones)
    for (auto& entry : zone.microphones[BoardData::close])
      entry.distance = 0.0f;
  // Close distances that sum to zero give 1 rather than a division by zero.
  EXPECT_DOUBLE_EQ(board.farLevelCompensation(), 1.0);
}

TEST(BoardDataQueries, ZoneWeightsShareBetweenTheBracketingCentres) {
  BoardData board;
  const int centres[] = {32, 54, 76, 98};
  for (std::size_t z = 0; z < 4; ++z)
    board.zones[z].centreKey = centres[z];
  struct Row {
    int keyIndex;
    std::array<float, 4> weights;
  };
  // Centres compare with keyIndex + 21: index 22 is key 43, midway between 32 and 54, and index 66
  // is key 87, midway between 76 and 98. Keys beyond the outer centres go wholly to the end zones.
  const Row rows[] = {
      {0, {1, 0, 0, 0}},        {11, {1, 0, 0, 0}}, {22, {0.5f, 0.5f, 0, 0}}, {33, {0, 1, 0, 0}},
      {66, {0, 0, 0.5f, 0.5f}}, {77, {0, 0, 0, 1}}, {87, {0, 0, 0, 1}},
  };
  for (const Row& row : rows) {
    const std::array<float, 4> w = board.zoneWeights(row.keyIndex);
    for (std::size_t z = 0; z < 4; ++z)
      EXPECT_FLOAT_EQ(w[z], row.weights[z]) << "key " << row.keyIndex << " zone " << z;
  }
}

TEST(BoardDataQueries, KnockSharesInterpolate) {
  BoardData board;
  board.knockByNote.notes = {21, 36, 60, 108};
  board.knockByNote.soft = {0.25, 0.25, 0.16, 0.12};
  board.knockByNote.wood = {0.02, 0.02, 0.08, 0.08};
  const auto [soft, wood] = board.knockShares(48);
  // Note 48 lies midway between 36 and 60: soft is (0.25 + 0.16) / 2 = 0.205 and wood is (0.02 +
  // 0.08) / 2 = 0.05.
  EXPECT_NEAR(soft, 0.205, 1e-12);
  EXPECT_NEAR(wood, 0.05, 1e-12);
}

} // namespace
} // namespace norva::piano
