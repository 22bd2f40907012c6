// The three embedded boards: looked up once, carrying the stated values exactly and the
// generated arrays with their sizes, orderings and meanings.
#include "piano/documents/BoardDocuments.h"
#include "piano/model/PianoModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace norva::piano {
namespace {

// What every model's document must say as stated.
struct Expected {
  // Picks the embedded board under test and, through modelName, the suffix of the test's name.
  ModelKind kind;
  std::size_t modes;
  // The Hz bounds are the first and last entries of frequencyHz, which the second test also
  // requires to be sorted; the Q bounds are the minimum and maximum over q, and they bound every
  // single q as well.
  double lowestHz, highestHz, lowestQ, highestQ, crossoverHz;
  // The MIDI note of each of the 12 ports, in port order; subtracting 21 gives the key index.
  std::array<int, 12> portKeys;
  std::size_t frameModes;
  double lowestFrameHz, highestFrameHz;
  bool lid, upright;
  std::size_t outlinePoints;
  // The last key of the bass bridge; the second bridge starts one key above it and runs to 108.
  int bassBridgeLast;
  std::vector<float> frameBars;
  // The string lengths are compared with the last entry of keyStringLength (key 108) and its first
  // entry (key 21).
  double shortestString, longestString, farCompensation;
  // Close left distance of zone 0 and far right lid distance of zone 3 (0: no lid).
  float closeLeftZone0, farRightLidZone3;
};

// The rows are aggregate-initialised, so every value must follow the order of Expected's members.
const Expected expectedBoards[] = {
    {ModelKind::smallGrand,
     72,
     58,
     1109.45,
     13.58,
     44.75,
     1115.54,
     {21, 29, 38, 46, 47, 56, 64, 73, 82, 91, 99, 108},
     14,
     154.282,
     3461.02,
     true,
     false,
     12,
     46,
     {1.25f, 1.05f, 0.85f, 0.62f, 0.4f},
     0.050979,
     1.44776,
     3.3141,
     1.0164f,
     2.7008f},
    {ModelKind::upright,
     56,
     78,
     1059.114,
     12.27,
     34.94,
     1073.36,
     {21, 30, 39, 48, 49, 57, 66, 74, 83, 91, 100, 108},
     12,
     182.211,
     3229.86,
     false,
     true,
     4,
     48,
     {1.05f, 0.95f, 0.8f, 0.55f},
     0.0509666,
     1.14973,
     3.6315,
     0.8295f,
     0.0f},
    {ModelKind::concertGrand,
     112,
     42,
     1166.592,
     13.89,
     49.38,
     1171.08,
     {21, 31, 40, 41, 49, 58, 66, 75, 83, 91, 100, 108},
     16,
     82.1748,
     3139.25,
     true,
     false,
     12,
     40,
     {1.85f, 1.55f, 1.25f, 0.9f, 0.6f, 0.42f},
     0.050989,
     1.97791,
     3.1981,
     1.3867f,
     3.1268f},
};

class EmbeddedBoard : public ::testing::TestWithParam<Expected> {};

TEST_P(EmbeddedBoard, CarriesTheStatedValues) {
  const Expected& e = GetParam();
  const BoardData& board = boardData(e.kind);
  // ASSERT rather than EXPECT, so a wrong mode count stops the test before the per-mode reads
  // below.
  ASSERT_EQ(board.modeCount, e.modes);
  // EXPECT_EQ on doubles compares exactly, so the parsed value must round to the same double as
  // the literal.
  EXPECT_EQ(board.frequencyHz.front(), e.lowestHz);
  EXPECT_EQ(board.frequencyHz.back(), e.highestHz);
  EXPECT_EQ(*std::min_element(board.q.begin(), board.q.end()), e.lowestQ);
  EXPECT_EQ(*std::max_element(board.q.begin(), board.q.end()), e.highestQ);
  EXPECT_EQ(board.crossoverHz, e.crossoverHz);
  // The ASSERT guards the front() and back() calls that follow.
  ASSERT_EQ(board.frame.frequencyHz.size(), e.frameModes);
  EXPECT_EQ(board.frame.frequencyHz.front(), e.lowestFrameHz);
  EXPECT_EQ(board.frame.frequencyHz.back(), e.highestFrameHz);
  EXPECT_TRUE(std::is_sorted(board.frame.frequencyHz.begin(), board.frame.frequencyHz.end()));
  EXPECT_EQ(board.frame.q, 130.0);
  EXPECT_EQ(board.upright, e.upright);
  EXPECT_EQ(board.outline.size(), e.outlinePoints);
  // For the small grand the bridges span 21..46 and 47..108, giving {21, 47} and {46, 108}.
  EXPECT_EQ(board.bridgeFirstKey, (std::vector<int>{21, e.bassBridgeLast + 1}));
  EXPECT_EQ(board.bridgeLastKey, (std::vector<int>{e.bassBridgeLast, 108}));
  EXPECT_EQ(board.frameBarMeters, e.frameBars);
  // This value is compared within 5e-5 instead of exactly.
  EXPECT_NEAR(board.farLevelCompensation(), e.farCompensation, 5e-5);

  // The zone centres are 22 keys apart and are the same for all three models.
  const int centres[] = {32, 54, 76, 98};
  for (std::size_t z = 0; z < 4; ++z) {
    EXPECT_EQ(board.zones[z].centreKey, centres[z]);
    for (const auto& set : board.zones[z].microphones)
      for (const BoardData::ZoneMicrophone& entry : set) {
        EXPECT_EQ(entry.lidReflection, e.lid ? 0.85f : 0.0f);
        // Without a lid, the lid distance is not greater than the direct one; the upright's
        // far-right lid distance in zone 3 is 0.
        EXPECT_EQ(entry.lidDistance > entry.distance, e.lid);
      }
  }
  EXPECT_EQ(board.zones[0].microphones[BoardData::close][BoardData::left].distance,
            e.closeLeftZone0);
  EXPECT_EQ(board.zones[3].microphones[BoardData::far][BoardData::right].lidDistance,
            e.farRightLidZone3);

  // The calibration block shared by all models.
  EXPECT_EQ(board.stringLoad, 0.3);
  EXPECT_EQ(board.surfaceMass, 3.5);
  EXPECT_EQ(board.outputDb, 27.7);
  EXPECT_EQ(board.longitudinalCoupling, 0.0025);
  EXPECT_EQ(board.bridgeCoupling.individuality, 0.35);
  EXPECT_EQ(board.radiationDb[4], 8.1);
  EXPECT_EQ(board.radiationCorrectionDb(1000.0), -2.6);
  // At key 64 and velocity 90/127 the speed factor is exactly 1 for every model.
  EXPECT_EQ(board.dynamicsSpeedFactor(64, 90.0 / 127.0), 1.0);
  // Per-key voicing levels: the same for the board and zone paths, well below the direct
  // path (the board paths carry the output level of +27.7 dB), no key far off.
  for (int note = 21; note <= 108; ++note) {
    EXPECT_EQ(board.keyModalLevel(note), board.keyZoneLevel(note)) << note;
    // In linear gain, -50 dB is about 0.00316 and -5 dB is about 0.562.
    EXPECT_GT(board.keyModalLevel(note), std::pow(10.0, -50.0 / 20.0)) << note;
    EXPECT_LT(board.keyModalLevel(note), std::pow(10.0, -5.0 / 20.0)) << note;
  }
  // Per-partial levels, fitted to recordings: relative to the fundamental, no partial raised
  // by more than 30 dB or lowered by more than 40 dB, and every partial above the twelfth at
  // the twelfth's level. The three models share the table.
  const BoardData& reference = boardData(ModelKind::smallGrand);
  for (int note = 21; note <= 108; ++note) {
    EXPECT_EQ(board.partialLevel(note, 1), 1.0) << note;
    for (int partial = 2; partial <= 48; ++partial) {
      const double level = board.partialLevel(note, partial);
      // -40 dB is 0.01 and +30 dB is about 31.62; the 1e-6 slack absorbs rounding at the bounds.
      // ASSERT stops at the first bad entry instead of reporting up to 88 times 47 failures.
      ASSERT_GE(level, std::pow(10.0, -40.0 / 20.0) - 1e-6) << note << " " << partial;
      ASSERT_LE(level, std::pow(10.0, 30.0 / 20.0) + 1e-6) << note << " " << partial;
      if (partial > 12) {
        ASSERT_EQ(level, board.partialLevel(note, 12)) << note << " " << partial;
      }
      ASSERT_EQ(level, reference.partialLevel(note, partial)) << note << " " << partial;
    }
  }
  EXPECT_LT(board.partialLevel(60, 4), 0.5); // the recordings' C4: its fourth partial far down
  // The expected value is written as the same product, so both sides round identically.
  EXPECT_EQ(board.couplingCalibration(69, 1), 1.1 * 2.2);
}

TEST_P(EmbeddedBoard, GeneratedArraysKeepTheirMeanings) {
  const Expected& e = GetParam();
  const BoardData& board = boardData(e.kind);
  const std::size_t n = board.modeCount;
  EXPECT_TRUE(std::is_sorted(board.frequencyHz.begin(), board.frequencyHz.end()));
  for (double q : board.q) {
    EXPECT_GE(q, e.lowestQ);
    EXPECT_LE(q, e.highestQ);
  }
  // Key 21 has the longest string and key 108 the shortest; each absolute tolerance is scaled to
  // its length.
  EXPECT_NEAR(board.keyStringLength.front(), e.longestString, 5e-6);
  EXPECT_NEAR(board.keyStringLength.back(), e.shortestString, 5e-7);

  const ScaleDesign& design = scaleDesign(e.kind);
  for (std::size_t k = 0; k < kKeys; ++k) {
    // Speaking length of the note design, from the keyboard end to the bridge.
    const double length = computeNote(design, static_cast<int>(k) + 21, 440.0).length;
    // The tolerance is relative: 1e-5 of the computed length.
    EXPECT_NEAR(board.keyStringLength[k], length, 1e-5 * length) << k;
    const double dx = board.keyPosition[k].x - board.keyStart[k].x;
    const double dy = board.keyPosition[k].y - board.keyStart[k].y;
    // The straight line from keyStart to keyPosition must span the speaking length to within 2e-5.
    EXPECT_NEAR(std::hypot(dx, dy), length, 2e-5) << k;
    // Every string start lies on the line y = 0.01, and x rises strictly from key to key.
    EXPECT_FLOAT_EQ(board.keyStart[k].y, 0.01f);
    if (k > 0) {
      EXPECT_GT(board.keyStart[k].x, board.keyStart[k - 1].x);
    }
    EXPECT_GT(board.keyMobilityHigh[k], 1e-5);
    EXPECT_LT(board.keyMobilityHigh[k], 1e-2);
  }

  // Ports sit at the port keys; a port key's shape row is its port's row.
  for (std::size_t p = 0; p < kPorts; ++p) {
    // Maps the port's note to its key index; for example, small grand port 1 at note 29 is key 8.
    const auto key = static_cast<std::size_t>(e.portKeys[p] - 21);
    EXPECT_EQ(board.keyPorts[key].lower, static_cast<int>(p));
    EXPECT_EQ(board.keyPorts[key].upper, static_cast<int>(p));
    EXPECT_EQ(board.keyPorts[key].blend, 0.0f);
    // keyShapeRow returns the start of the key's row, which is read for as many values as the
    // port's row holds.
    EXPECT_TRUE(
        std::equal(board.portShape[p].begin(), board.portShape[p].end(), board.keyShapeRow(key)));
  }
  for (std::size_t k = 0; k < kKeys; ++k) {
    const BoardData::KeyPort& port = board.keyPorts[k];
    const int note = static_cast<int>(k) + 21;
    // Port keys were checked above; every other key blends two neighbouring ports.
    if (port.lower == port.upper)
      continue;
    const int below = e.portKeys[static_cast<std::size_t>(port.lower)];
    const int above = e.portKeys[static_cast<std::size_t>(port.upper)];
    EXPECT_EQ(port.upper, port.lower + 1);
    // Small grand note 25 lies between the ports at 21 and 29, so its blend is (25 - 21) / 8 =
    // 0.5.
    EXPECT_NEAR(port.blend, static_cast<double>(note - below) / (above - below), 1e-6) << k;
  }

  for (const auto& set : board.radiation)
    for (const BoardData::Radiation& weights : set) {
      // Every radiation weight array holds one value per mode.
      EXPECT_EQ(weights.re.size(), n);
      EXPECT_EQ(weights.im.size(), n);
    }
  for (const auto& shape : board.knockShape)
    EXPECT_EQ(shape.size(), n);
  // The key-level table and the partial table each cover all 88 keys.
  EXPECT_EQ(board.keyLevel.notes.size(), 88u);
  EXPECT_EQ(board.partials.notes.size(), 88u);
}

std::string modelName(const ::testing::TestParamInfo<Expected>& row) {
  static const char* const modelNames[] = {"SmallGrand", "Upright", "ConcertGrand"};
  // Indexes by the enum's integer value, so the names must follow smallGrand, upright and
  // concertGrand as 0, 1 and 2.
  return modelNames[static_cast<int>(row.param.kind)];
}

INSTANTIATE_TEST_SUITE_P(Models, EmbeddedBoard, ::testing::ValuesIn(expectedBoards), modelName);

TEST(EmbeddedBoards, AreParsedOnceAndSharedByReference) {
  const BoardData& first = boardData(ModelKind::concertGrand);
  // A second call returns the same address: the board is parsed once and then handed out by
  // reference.
  EXPECT_EQ(&first, &boardData(ModelKind::concertGrand));
  EXPECT_NE(&first, &boardData(ModelKind::smallGrand));
  EXPECT_TRUE(boardData(ModelKind::upright).upright);
}

TEST(EmbeddedBoards, SetHoldsEveryModelAndReadsTheSmallGrandForAnUnknownKind) {
  // The set's operator[] hands back the very objects that boardData returns.
  const BoardSet boards = embeddedBoards();
  for (const ModelKind kind : {ModelKind::smallGrand, ModelKind::upright, ModelKind::concertGrand})
    EXPECT_EQ(&boards[kind], &boardData(kind));
  // Kinds outside the enum, whether above or below it, fall back to the small grand.
  EXPECT_EQ(&boards[static_cast<ModelKind>(7)], &boardData(ModelKind::smallGrand));
  EXPECT_EQ(&boards[static_cast<ModelKind>(-1)], &boardData(ModelKind::smallGrand));
}

TEST(EmbeddedBoards, ConcertGrandStringEndsAsDrawn) {
  const BoardData& board = boardData(ModelKind::concertGrand);
  EXPECT_NEAR(board.keyPosition[0].x, 0.5249, 5e-5);
  EXPECT_NEAR(board.keyPosition[0].y, 1.9372, 5e-5);
  EXPECT_NEAR(board.keyPosition[87].x, 1.4, 5e-5);
  EXPECT_NEAR(board.keyPosition[87].y, 0.061, 5e-5);
}

TEST(EmbeddedBoards, UprightOutlineIsTheBackRectangle) {
  const BoardData& board = boardData(ModelKind::upright);
  // Starting the maxima at 0 assumes a non-negative outline; the maxima are the rectangle's width
  // and height.
  float maxX = 0, maxY = 0;
  for (const BoardData::ViewPoint& p : board.outline) {
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  EXPECT_FLOAT_EQ(maxX, 1.4f);
  EXPECT_FLOAT_EQ(maxY, 0.98f);
}

TEST(EmbeddedBoards, MissingResourceIsReported) {
  try {
    // A resource name that is not embedded must throw std::runtime_error with exactly this
    // message; if the call returns normally, the test reaches FAIL.
    parseEmbeddedBoard("grandpiano_board_json");
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "norva-corvel-board: eingebetteter Boden fehlt");
  }
}

} // namespace
} // namespace norva::piano
