// Synthesised plate and room responses and the zone arrivals: determinism, energies, the
// minimum-phase colouring against its target curve, room timing and decay, and arrival delays
// and gains for the embedded boards' known distances.
#include "piano/body/BodyResponse.h"
#include "piano/board/Soundboard.h"
#include "piano/documents/BoardDocuments.h"

#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace norva::piano {
namespace {

constexpr double kRate = 48000.0;
// The seeds the instrument body uses.
constexpr std::uint32_t kPlateSeed = 1931;
constexpr std::uint32_t kRoomSeed = 2718;

// A small grand whose plate colouring is flat (radiation 0 dB, use warmth 0.5) and whose
// crossover lies at 20 Hz, so the plate keeps all its bands and an almost untouched direct
// impulse.
BoardData flatBoard(double reverberantShare) {
  BoardData board = boardData(ModelKind::smallGrand);
  board.radiationDb.fill(0.0);
  board.crossoverHz = 20.0;
  board.reverberantShare = reverberantShare;
  return board;
}

double energyOf(const std::vector<float>& x, std::size_t from = 0,
                std::size_t to = std::numeric_limits<std::size_t>::max()) {
  const std::size_t end = std::min(to, x.size());
  if (from >= end)
    return 0.0;
  return std::accumulate(x.begin() + static_cast<std::ptrdiff_t>(from),
                         x.begin() + static_cast<std::ptrdiff_t>(end), 0.0,
                         [](double e, float v) { return e + static_cast<double>(v) * v; });
}

// Magnitude of the signal's spectrum at one frequency (direct DFT sum).
double magnitudeAt(const std::vector<float>& x, double frequencyHz, double sampleRate) {
  std::complex<double> sum;
  const double w = -2.0 * std::numbers::pi * frequencyHz / sampleRate;
  for (std::size_t n = 0; n < x.size(); ++n)
    sum += static_cast<double>(x[n]) * std::polar(1.0, w * static_cast<double>(n));
  return std::abs(sum);
}

bool allFinite(const std::vector<float>& x) {
  return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

TEST(WhiteNoise, MinstdDrawPairsGiveUniformValues) {
  // From the draws 48271, 182605794, 1291394886, 1914720637 of seed 1.
  const std::vector<double> noise = whiteNoise(100000, 1);
  EXPECT_DOUBLE_EQ(noise[0], -0.8299351025651327);
  EXPECT_DOUBLE_EQ(noise[1], 0.7832225546097151);
  double sum = 0.0, sumOfSquares = 0.0;
  for (const double v : noise) {
    ASSERT_GE(v, -1.0);
    ASSERT_LT(v, 1.0);
    sum += v;
    sumOfSquares += v * v;
  }
  EXPECT_NEAR(sum / 1e5, 0.0, 0.01);
  EXPECT_NEAR(sumOfSquares / 1e5, 1.0 / 3.0, 0.01);
  // Seeds are taken mod 2^31 - 1, and a seed of 0 there becomes 1.
  EXPECT_EQ(whiteNoise(50, 0), whiteNoise(50, 1));
  EXPECT_EQ(whiteNoise(50, 2147483647u), whiteNoise(50, 1));
  EXPECT_NE(whiteNoise(50, 2), whiteNoise(50, 1));
}

TEST(Plate, SameSeedGivesTheSamePlateSampleForSample) {
  const BoardData& board = boardData(ModelKind::concertGrand);
  const StereoResponse first = synthesisePlate(board, 0.7, kRate, kPlateSeed);
  // Something else in between must not disturb the next plate.
  (void)synthesiseRoom(roomShapeFor(0.2), kRate, kRoomSeed);
  const StereoResponse second = synthesisePlate(board, 0.7, kRate, kPlateSeed);
  EXPECT_EQ(first.left, second.left);
  EXPECT_EQ(first.right, second.right);
  EXPECT_EQ(first.left, plateChannel(board, 0.7, kRate, kPlateSeed));
  EXPECT_EQ(first.right, plateChannel(board, 0.7, kRate, kPlateSeed + 1));
  EXPECT_NE(first.left, first.right);
  EXPECT_NE(first.left, synthesisePlate(board, 0.7, kRate, kPlateSeed + 5).left);
}

TEST(Plate, LengthIs120MillisecondsAndTheTailFadesToZero) {
  const struct {
    double rate;
    std::size_t length;
  } cases[] = {{22050.0, 2646}, {44100.0, 5292}, {48000.0, 5760}, {96000.0, 11520}};
  for (const ModelKind kind : {ModelKind::smallGrand, ModelKind::upright}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.rate);
      const StereoResponse plate = synthesisePlate(boardData(kind), 0.5, c.rate, kPlateSeed);
      ASSERT_EQ(plate.left.size(), c.length);
      ASSERT_EQ(plate.right.size(), c.length);
      EXPECT_TRUE(allFinite(plate.left));
      EXPECT_TRUE(allFinite(plate.right));
      EXPECT_EQ(plate.left.back(), 0.0f);
      EXPECT_GT(energyOf(plate.left), 0.01);
    }
  }
}

TEST(Plate, ReverberantShareSetsTheTailEnergyBesideTheDirectImpulse) {
  // With a flat colouring and a crossover at 20 Hz, a share of 0 leaves the direct impulse
  // alone (the high-pass takes 0.4 % off its top and leaves a faint low tail).
  const std::vector<float> direct = plateChannel(flatBoard(0.0), 0.5, kRate, kPlateSeed);
  EXPECT_NEAR(direct[0], 1.0, 0.005);
  EXPECT_LT(energyOf(direct, 1), 0.01);
  // Otherwise the plate is sqrt(1 - r) times that impulse plus band noise of energy r; a
  // share of 1 is held at 0.95.
  const struct { double share, tailEnergy; } cases[] = {{0.2, 0.2}, {0.5, 0.5}, {1.0, 0.95}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.share);
    const std::vector<float> plate = plateChannel(flatBoard(c.share), 0.5, kRate, kPlateSeed);
    std::vector<float> bands(plate.size());
    for (std::size_t k = 0; k < plate.size(); ++k)
      bands[k] = plate[k] - static_cast<float>(std::sqrt(1.0 - c.tailEnergy)) * direct[k];
    EXPECT_NEAR(energyOf(bands), c.tailEnergy, 0.01 * c.tailEnergy);
  }
}

TEST(Plate, ColouringFollowsWarmthAndRadiationWithMinimumPhase) {
  // A pure impulse (share 0) comes out as the colouring filter itself: its spectrum is the
  // target curve, and being minimum phase its energy comes first.
  BoardData board = flatBoard(0.0);
  for (std::size_t i = 0; i < board.radiationDb.size(); ++i)
    board.radiationDb[i] =
        6.0 * std::sin(0.5 * static_cast<double>(i)) - 0.3 * static_cast<double>(i);
  for (const double warmth : {0.0, 0.5, 1.0}) {
    SCOPED_TRACE(warmth);
    const std::vector<float> plate = plateChannel(board, warmth, kRate, kPlateSeed);
    for (const double f : {500.0, 1000.0, 1600.0, 3000.0, 5000.0, 8000.0, 12000.0}) {
      const double targetDb = warmthDb(f, warmth) + board.radiationCorrectionDb(f);
      EXPECT_NEAR(20.0 * std::log10(magnitudeAt(plate, f, kRate)), targetDb, 0.5) << f << " Hz";
    }
    // 20 ms: a flat colouring settles within 1 ms, warmth 1 lifts the bass and rings longer.
    EXPECT_GT(energyOf(plate, 0, 960), 0.99 * energyOf(plate)) << "not front-loaded";
  }
}

TEST(Plate, RejectsAMeaninglessRateOrWarmth) {
  const BoardData& board = boardData(ModelKind::smallGrand);
  EXPECT_THROW(synthesisePlate(board, 0.5, 0.0, 1), std::invalid_argument);
  EXPECT_THROW(synthesisePlate(board, 0.5, std::nan(""), 1), std::invalid_argument);
  EXPECT_THROW(synthesisePlate(board, std::nan(""), kRate, 1), std::invalid_argument);
}

TEST(RoomShape, FollowsTheSizeClampedToZeroToOne) {
  const struct {
    double size, decay, preDelay, length;
  } cases[] = {
      {-1.0, 0.5, 0.005, 0.605}, {0.0, 0.5, 0.005, 0.605}, {0.5, 2.0, 0.0175, 2.4175},
      {1.0, 3.5, 0.03, 4.23},    {2.0, 3.5, 0.03, 4.23},   {std::nan(""), 0.5, 0.005, 0.605},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const RoomShape shape = roomShapeFor(c.size);
    EXPECT_NEAR(shape.decaySeconds, c.decay, 1e-12);
    EXPECT_NEAR(shape.preDelaySeconds, c.preDelay, 1e-12);
    EXPECT_NEAR(shape.lengthSeconds, c.length, 1e-12);
  }
}

TEST(Room, UnitEnergyAndFirstReflectionWithinFiftyMillisecondsOfThePreDelay) {
  for (const double size : {0.0, 0.3, 1.0}) {
    SCOPED_TRACE(size);
    const RoomShape shape = roomShapeFor(size);
    const StereoResponse room = synthesiseRoom(shape, kRate, kRoomSeed);
    const auto length = static_cast<std::size_t>(std::floor(kRate * shape.lengthSeconds));
    const auto preDelay = static_cast<std::size_t>(std::floor(kRate * shape.preDelaySeconds));
    const auto latestFirst =
        static_cast<std::size_t>(std::floor(kRate * (shape.preDelaySeconds + 0.05)));
    for (const std::vector<float>* channel : {&room.left, &room.right}) {
      ASSERT_EQ(channel->size(), length);
      EXPECT_TRUE(allFinite(*channel));
      EXPECT_NEAR(energyOf(*channel), 1.0, 1e-5);
      const auto first = static_cast<std::size_t>(
          std::find_if(channel->begin(), channel->end(), [](float v) { return v != 0.0f; }) -
          channel->begin());
      EXPECT_GE(first, preDelay);
      EXPECT_LE(first, latestFirst);
    }
    EXPECT_NE(room.left, room.right);
  }
}

TEST(Room, SameSeedGivesTheSameRoomAndChannelsUseSeedAndSeedPlusSeven) {
  const RoomShape shape = roomShapeFor(0.4);
  const StereoResponse first = synthesiseRoom(shape, 44100.0, kRoomSeed);
  (void)synthesisePlate(boardData(ModelKind::upright), 0.3, 44100.0, kPlateSeed);
  const StereoResponse second = synthesiseRoom(shape, 44100.0, kRoomSeed);
  EXPECT_EQ(first.left, second.left);
  EXPECT_EQ(first.right, second.right);
  EXPECT_EQ(first.left, roomChannel(shape, 44100.0, kRoomSeed));
  EXPECT_EQ(first.right, roomChannel(shape, 44100.0, kRoomSeed + 7));
}

TEST(Room, EachBandFallsAtItsOwnDecay) {
  // The low band rings 1.25 times as long as the mid band. Each is picked out well inside its
  // range and measured over 0.4 of its T60, a 24 dB fall. (The high band cannot be picked out
  // this way: the mid band, noise minus the two others, falls only 6 dB per octave above
  // 4 kHz and outlasts it.)
  using dsp::filters::FilterType;
  const struct {
    FilterType type;
    double frequencyHz, q, decayFactor;
  } bands[] = {{FilterType::lowPass, 150.0, 0.707, 1.25}, {FilterType::bandPass, 1500.0, 2.0, 1.0}};
  for (const double size : {0.0, 1.0}) {
    const RoomShape shape = roomShapeFor(size);
    const std::vector<float> room = roomChannel(shape, kRate, kRoomSeed);
    const std::vector<double> wide(room.begin(), room.end());
    for (const auto& band : bands) {
      SCOPED_TRACE(::testing::Message() << "size " << size << " band " << band.frequencyHz);
      const std::vector<double> part =
          dsp::filters::filtered(wide, band.type, kRate, band.frequencyHz, band.q);
      const auto windowEnergy = [&](double from) {
        const auto first = static_cast<std::size_t>(from * kRate);
        const auto last = first + static_cast<std::size_t>(0.1 * kRate);
        double e = 0.0;
        for (std::size_t i = first; i < last; ++i)
          e += part[i] * part[i];
        return e;
      };
      const double t0 = shape.preDelaySeconds + 0.05;
      const double t1 = t0 + 0.4 * band.decayFactor * shape.decaySeconds;
      EXPECT_NEAR(10.0 * std::log10(windowEnergy(t0) / windowEnergy(t1)), 24.0, 3.0);
    }
  }
}

// The mean power gain of a response over the band lowHz..highHz (direct DFT every 5 Hz).
double meanPowerGainDb(const std::vector<float>& response, double rate, double lowHz,
                       double highHz) {
  double sum = 0.0;
  int count = 0;
  for (double hz = lowHz; hz <= highHz; hz += 5.0, ++count) {
    const double m = magnitudeAt(response, hz, rate);
    sum += m * m;
  }
  return 10.0 * std::log10(sum / count);
}

TEST(Responses, EveryRateHearsTheSameGainAsFortyEightKilohertz) {
  // The noise is shaped at 48 kHz and read at the host's rate: the plate and the room keep
  // their gain band by band, so the same piano sounds at every rate. At 8 kHz and below the
  // room's 4 kHz crossover reaches Nyquist: the responses must still be finite.
  const struct {
    double lowHz, highHz;
  } bands[] = {{300.0, 700.0}, {1000.0, 2000.0}, {2500.0, 3500.0}};
  const std::vector<float> room48 = roomChannel(roomShapeFor(0.1), kRate, kRoomSeed);
  const std::vector<float> plate48 =
      plateChannel(boardData(ModelKind::smallGrand), 0.5, kRate, kPlateSeed);
  for (const double rate : {8000.0, 44100.0, 88200.0, 96000.0, 192000.0}) {
    SCOPED_TRACE(rate);
    const std::vector<float> room = roomChannel(roomShapeFor(0.1), rate, kRoomSeed);
    const std::vector<float> plate =
        plateChannel(boardData(ModelKind::smallGrand), 0.5, rate, kPlateSeed);
    EXPECT_TRUE(allFinite(room));
    EXPECT_TRUE(allFinite(plate));
    for (const auto& band : bands) {
      SCOPED_TRACE(band.lowHz);
      if (band.highHz > 0.4 * rate)
        continue;
      EXPECT_NEAR(meanPowerGainDb(room, rate, band.lowHz, band.highHz),
                  meanPowerGainDb(room48, kRate, band.lowHz, band.highHz), 0.3);
      // The plate above its crossover, at the rates hosts run (at 8 kHz its high-pass at the
      // crossover is warped by the bilinear transform).
      if (rate >= 44100.0 && band.lowHz >= 1000.0) {
        EXPECT_NEAR(meanPowerGainDb(plate, rate, band.lowHz, band.highHz),
                    meanPowerGainDb(plate48, kRate, band.lowHz, band.highHz), 0.3);
      }
    }
  }
}

TEST(Room, RejectsNonsense) {
  EXPECT_THROW(synthesiseRoom(roomShapeFor(0.5), -48000.0, 1), std::invalid_argument);
  EXPECT_THROW(synthesiseRoom(RoomShape{0.0, 0.01, 1.0}, kRate, 1), std::invalid_argument);
  EXPECT_THROW(synthesiseRoom(RoomShape{1.0, -0.01, 1.0}, kRate, 1), std::invalid_argument);
}

TEST(ToBuffer, TwoChannelsAsLongAsTheLeft) {
  const StereoResponse response{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f}};
  const juce::AudioBuffer<float> buffer = toBuffer(response);
  ASSERT_EQ(buffer.getNumChannels(), 2);
  ASSERT_EQ(buffer.getNumSamples(), 3);
  const float expected[2][3] = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 0.0f}};
  for (int ch = 0; ch < 2; ++ch)
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(buffer.getSample(ch, i), expected[ch][i]);
}

// Known arrivals of the small grand at 48 kHz: close reference 0.3368 m (zone 2 right), far
// reference 1.8917 m (zone 3 left), surface mass 3.5 kg/m^2, far compensation 3.3141, lid
// reflection 0.85.
TEST(ZoneArrivals, SmallGrandDelaysAndGainsForKnownDistances) {
  const struct {
    int zone;
    BoardData::Side side;
    double distance;
    ZoneArrival expected;
  } cases[] = {
      // (1.0164 - 0.3368) / 343 * 48000 = 95.1; 1.2 / (2 pi 3.5 1.0164) = 0.053687.
      {0, BoardData::left, 0.0, {95, 0.0536869f, 124, 0.0379281f, 89, 0.0f, 132, 0.0f}},
      {0, BoardData::left, 1.0, {95, 0.0f, 124, 0.0f, 89, 0.0715705f, 132, 0.0542004f}},
      {1,
       BoardData::right,
       0.5,
       {49, 0.0397201f, 128, 0.0185129f, 74, 0.0373584f, 115, 0.0283069f}},
      // Out-of-range distances are clamped.
      {0, BoardData::left, -3.0, {95, 0.0536869f, 124, 0.0379281f, 89, 0.0f, 132, 0.0f}},
      {0, BoardData::left, 7.0, {95, 0.0f, 124, 0.0f, 89, 0.0715705f, 132, 0.0542004f}},
  };
  const BoardData& board = boardData(ModelKind::smallGrand);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "zone " << c.zone << " side " << c.side << " distance " << c.distance);
    const ZoneArrival a = zoneArrivals(board, c.zone, c.side, c.distance, kRate);
    EXPECT_EQ(a.closeDelay, c.expected.closeDelay);
    EXPECT_NEAR(a.closeGain, c.expected.closeGain, 1e-6);
    EXPECT_EQ(a.closeLidDelay, c.expected.closeLidDelay);
    EXPECT_NEAR(a.closeLidGain, c.expected.closeLidGain, 1e-6);
    EXPECT_EQ(a.farDelay, c.expected.farDelay);
    EXPECT_NEAR(a.farGain, c.expected.farGain, 1e-6);
    EXPECT_EQ(a.farLidDelay, c.expected.farLidDelay);
    EXPECT_NEAR(a.farLidGain, c.expected.farLidGain, 1e-6);
  }
}

TEST(ZoneArrivals, EveryBoardZoneAndSideFollowsDistanceLidAndReference) {
  for (const ModelKind kind :
       {ModelKind::smallGrand, ModelKind::upright, ModelKind::concertGrand}) {
    const BoardData& board = boardData(kind);
    const bool hasLid = kind != ModelKind::upright;
    int closeZeros = 0, farZeros = 0;
    for (int zone = 0; zone < 4; ++zone) {
      for (const BoardData::Side side : {BoardData::left, BoardData::right}) {
        SCOPED_TRACE(::testing::Message()
                     << "model " << static_cast<int>(kind) << " zone " << zone << " side " << side);
        const ZoneArrival close = zoneArrivals(board, zone, side, 0.0, kRate);
        const ZoneArrival far = zoneArrivals(board, zone, side, 1.0, kRate);
        EXPECT_GT(close.closeGain, 0.0f);
        EXPECT_EQ(close.farGain, 0.0f);
        EXPECT_EQ(close.farLidGain, 0.0f);
        EXPECT_GT(far.farGain, 0.0f);
        EXPECT_EQ(far.closeGain, 0.0f);
        EXPECT_EQ(far.closeLidGain, 0.0f);
        EXPECT_EQ(close.closeLidGain > 0.0f, hasLid);
        EXPECT_EQ(far.farLidGain > 0.0f, hasLid);
        if (!hasLid) {
          EXPECT_EQ(close.closeLidDelay, 0);
          EXPECT_EQ(far.farLidDelay, 0);
        } else {
          // The lid path is the longer way round.
          EXPECT_GT(close.closeLidDelay, close.closeDelay);
          EXPECT_GT(far.farLidDelay, far.farDelay);
        }
        // Delays do not depend on the distance setting.
        EXPECT_EQ(close.closeDelay, far.closeDelay);
        EXPECT_EQ(close.farDelay, far.farDelay);
        closeZeros += close.closeDelay == 0;
        farZeros += far.farDelay == 0;
      }
    }
    // The nearest microphone path is the reference of its set.
    EXPECT_GE(closeZeros, 1);
    EXPECT_GE(farZeros, 1);
  }
}

TEST(ZoneArrivals, DelaysAreHeldToTheDelayLineAndBadRequestsArriveNowhere) {
  BoardData board = boardData(ModelKind::upright);
  // 10 m further than the others: 1399 samples at 48 kHz, beyond the 20 ms line.
  board.zones[3].microphones[BoardData::close][BoardData::right].distance += 10.0f;
  EXPECT_EQ(zoneArrivals(board, 3, BoardData::right, 0.0, kRate).closeDelay, 959);
  EXPECT_EQ(zoneArrivals(board, 3, BoardData::right, 0.0, 22050.0).closeDelay, 440);

  const ZoneArrival none{};
  for (const int zone : {-1, 4}) {
    const ZoneArrival a = zoneArrivals(board, zone, BoardData::left, 0.5, kRate);
    EXPECT_EQ(a.closeDelay, none.closeDelay);
    EXPECT_EQ(a.closeGain, 0.0f);
    EXPECT_EQ(a.farGain, 0.0f);
  }
  EXPECT_EQ(zoneArrivals(board, 0, BoardData::left, 0.5, 0.0).closeGain, 0.0f);
}

TEST(ZoneArrivals, AllocateNothing) {
  const BoardData& board = boardData(ModelKind::concertGrand);
  float sum = 0.0f;
  norva::testing::AllocationGuard guard;
  for (int zone = 0; zone < 4; ++zone)
    sum += zoneArrivals(board, zone, BoardData::right, 0.25, kRate).farGain;
  EXPECT_EQ(guard.violations(), 0);
  EXPECT_GT(sum, 0.0f);
}

} // namespace
} // namespace norva::piano
