#include "piano/body/InstrumentBody.h"
#include "piano/documents/BoardDocuments.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

using namespace norva::piano;

namespace {

constexpr double kRate = 48000.0;

// The eight signals of an engine section, owned, with a Section view of them.
struct Signals {
  explicit Signals(int count) {
    for (auto& signal : all)
      signal.assign(static_cast<std::size_t>(count), 0.0f);
  }
  Section section() { return {all[0], all[1], {all[2], all[3], all[4], all[5]}, all[6], all[7]}; }
  std::vector<float>& soundboardLeft() { return all[0]; }
  std::vector<float>& soundboardRight() { return all[1]; }
  std::vector<float>& zone(int z) { return all[2 + static_cast<std::size_t>(z)]; }
  std::vector<float>& directLeft() { return all[6]; }
  std::vector<float>& directRight() { return all[7]; }
  std::array<std::vector<float>, 8> all;
};

const BoardData& grand() {
  return boardData(ModelKind::smallGrand);
}

std::unique_ptr<InstrumentBody> makeBody(double roomSize = 0.0, double rate = kRate) {
  auto body = std::make_unique<InstrumentBody>();
  body->prepare(rate, 256);
  body->updateResponses(boardData(ModelKind::smallGrand), 0.5, roomSize);
  return body;
}

// Runs `blocks` pieces of `blockSize` samples of the same section through the body and
// returns left then right of the whole output.
std::vector<float> run(InstrumentBody& body, Signals& signals, const Perspective& perspective,
                       int blocks) {
  const int n = static_cast<int>(signals.all[0].size());
  juce::AudioBuffer<float> buffer(2, n);
  std::vector<float> left, right;
  for (int b = 0; b < blocks; ++b) {
    body.process(buffer, 0, n, signals.section(), grand(), perspective);
    left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
    right.insert(right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + n);
  }
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// An impulse on every input signal at sample 0 of the first block, then silence.
std::vector<float> impulseResponse(InstrumentBody& body, const Perspective& perspective,
                                   int blocks) {
  Signals first(256), rest(256);
  for (auto& signal : first.all)
    signal[0] = 0.25f;
  std::vector<float> out = run(body, first, perspective, 1);
  const std::vector<float> tail = run(body, rest, perspective, blocks - 1);
  // Regroup as left then right of the whole.
  std::vector<float> left(out.begin(), out.begin() + 256), right(out.begin() + 256, out.end());
  const auto half = tail.size() / 2;
  left.insert(left.end(), tail.begin(), tail.begin() + static_cast<long>(half));
  right.insert(right.end(), tail.begin() + static_cast<long>(half), tail.end());
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// Magnitude of a biquad in dB at a frequency.
double magnitudeDb(const norva::dsp::filters::BiquadCoefficientsF& f, double frequencyHz) {
  return 20.0 * std::log10(norva::dsp::filters::magnitudeAt(f, kRate, frequencyHz));
}

} // namespace

TEST(InstrumentBody, PerspectiveGains) {
  const struct {
    const char* what;
    Perspective perspective;
    double rate;
    float board, direct, width, cutoffHz, room, dry;
  } cases[] = {
      {"board only",
       {1.0f, 0.0f, 0.7f, 0.0f, 1.0f},
       48000.0,
       1.0f,
       0.0f,
       1.0f,
       18000.0f,
       0.0f,
       1.0f},
      {"direct strings only",
       {0.0f, 0.0f, 0.7f, 0.0f, 1.0f},
       48000.0,
       0.0f,
       0.35f,
       1.0f,
       18000.0f,
       0.0f,
       1.0f},
      {"far, full room",
       {0.5f, 1.0f, 0.7f, 1.0f, 1.0f},
       48000.0,
       0.5f,
       0.175f,
       1.0f,
       9000.0f,
       1.0f,
       0.4f},
      {"room off whatever the distance",
       {1.0f, 0.8f, 0.7f, 0.0f, 1.0f},
       48000.0,
       1.0f,
       0.0f,
       1.0f,
       18000.0f * std::pow(0.5f, 0.8f),
       0.0f,
       1.0f},
      {"close at a low rate",
       {1.0f, 0.0f, 0.0f, 0.5f, 1.0f},
       32000.0,
       1.0f,
       0.0f,
       0.0f,
       15680.0f,
       0.15f,
       1.0f},
      {"wide",
       {1.0f, 0.35f, 1.4f, 0.25f, 1.0f},
       48000.0,
       1.0f,
       0.0f,
       2.0f,
       18000.0f * std::pow(0.5f, 0.35f),
       0.25f * (0.3f + 0.7f * 0.35f),
       1.0f - 0.6f * 0.35f * 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto g = InstrumentBody::gainsFor(c.perspective, c.rate, 1.0f);
    EXPECT_FLOAT_EQ(g.board, c.board);
    EXPECT_FLOAT_EQ(g.direct, c.direct);
    EXPECT_NEAR(g.width, c.width, 1e-6f);
    EXPECT_NEAR(g.cutoffHz, c.cutoffHz, 0.01f);
    EXPECT_FLOAT_EQ(g.room, c.room);
    EXPECT_FLOAT_EQ(g.dry, c.dry);
    // The air loss follows the analog one-pole at the cutoff within half a decibel.
    for (const double hz : {1000.0, 4000.0, 8000.0, 12000.0, 16000.0}) {
      if (hz >= 0.4 * c.rate)
        continue;
      const double analog = -10.0 * std::log10(1.0 + std::pow(hz / c.cutoffHz, 2.0));
      EXPECT_NEAR(20.0 * std::log10(norva::dsp::filters::magnitudeAt(g.airLoss, c.rate, hz)),
                  analog, 0.5)
          << hz << " Hz";
    }
  }
  // A closed lid narrows the image to 0.7 of its width.
  EXPECT_FLOAT_EQ(InstrumentBody::gainsFor({}, kRate, 0.7f).width, 0.7f);
}

TEST(InstrumentBody, ClosedLidFiltersHaveTheirGainsAtTheirDesignFrequencies) {
  const struct {
    float opening;
    double shelf1600Db, shelf5000Db, peak280Db, broadbandDb, widthFactor;
  } cases[] = {
      {0.0f, -7.0, -5.0, 4.5, -3.0, 0.7},
      {0.6f, -2.8, -2.0, 1.8, -1.2, 0.88},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.opening);
    InstrumentBody body;
    body.prepare(kRate, 256);
    for (int i = 0; i < 100; ++i) // 0.53 s: the glide is over
      body.updateLid(c.opening, 256);
    EXPECT_EQ(body.getLidPosition(), c.opening);
    // A shelf has half its gain at its corner and nearly all of it an octave and more beyond;
    // the peak has its full gain at its centre.
    EXPECT_NEAR(magnitudeDb(body.getLidFilter(0), 1600.0), c.shelf1600Db / 2.0, 1e-3);
    EXPECT_NEAR(magnitudeDb(body.getLidFilter(0), 16000.0), c.shelf1600Db, 0.1);
    EXPECT_NEAR(magnitudeDb(body.getLidFilter(1), 5000.0), c.shelf5000Db / 2.0, 1e-3);
    EXPECT_NEAR(magnitudeDb(body.getLidFilter(1), 20000.0), c.shelf5000Db, 0.3);
    EXPECT_NEAR(magnitudeDb(body.getLidFilter(2), 280.0), c.peak280Db, 1e-3);
    EXPECT_NEAR(magnitudeDb(body.getLidFilter(2), 20.0), 0.0, 0.05);
    EXPECT_NEAR(20.0 * std::log10(body.getLidGain()), c.broadbandDb, 1e-4);
    EXPECT_NEAR(body.getLidWidthFactor(), c.widthFactor, 1e-6);
  }
}

TEST(InstrumentBody, LidGlidesForPointThreeSecondsWhateverTheBlockSize) {
  for (const int blockSize : {16, 100, 256}) {
    SCOPED_TRACE(blockSize);
    InstrumentBody body;
    body.prepare(kRate, 256);
    body.updateLid(1.0f, blockSize);
    int samples = 0;
    while (body.getLidPosition() > 0.0f && samples < 48000) {
      body.updateLid(0.0f, blockSize);
      samples += blockSize;
    }
    // 0.3 s = 14400 samples, reached with the block that crosses it (or, by rounding of the
    // steps, the one after).
    EXPECT_GE(samples, 14400);
    EXPECT_LE(samples, 14400 + blockSize);
  }
}

TEST(InstrumentBody, WidthZeroIsMonoAndTheSoundboardAmountPicksTheSources) {
  auto body = makeBody();
  Signals signals(256);
  for (int i = 0; i < 256; ++i) {
    const auto t = static_cast<float>(i);
    signals.soundboardLeft()[static_cast<std::size_t>(i)] = std::sin(0.1f * t);
    signals.soundboardRight()[static_cast<std::size_t>(i)] = 0.3f * std::cos(0.37f * t);
    signals.zone(i % 4)[static_cast<std::size_t>(i)] = 0.2f;
    signals.directLeft()[static_cast<std::size_t>(i)] = 0.5f * std::sin(0.05f * t);
    signals.directRight()[static_cast<std::size_t>(i)] = -0.4f;
  }
  Perspective mono{0.6f, 0.5f, 0.0f, 0.0f, 0.0f};
  const auto out = run(*body, signals, mono, 40);
  const std::size_t half = out.size() / 2;
  for (std::size_t i = 0; i < half; ++i)
    ASSERT_EQ(out[i], out[half + i]) << i;
  EXPECT_GT(std::abs(out[half - 1]), 1e-4f);

  // Direct strings only: at soundboard amount 1 they vanish.
  Signals directOnly(256);
  std::fill(directOnly.directLeft().begin(), directOnly.directLeft().end(), 1.0f);
  std::fill(directOnly.directRight().begin(), directOnly.directRight().end(), 0.5f);
  const Perspective boardOnly{1.0f, 0.0f, 0.7f, 0.0f, 1.0f};
  for (float v : run(*makeBody(), directOnly, boardOnly, 20))
    ASSERT_EQ(v, 0.0f);

  // Board and zones only: at soundboard amount 0 they vanish.
  for (auto& signal : signals.all)
    std::fill(signal.begin(), signal.end(), 0.3f);
  std::fill(signals.directLeft().begin(), signals.directLeft().end(), 0.0f);
  std::fill(signals.directRight().begin(), signals.directRight().end(), 0.0f);
  const Perspective stringsOnly{0.0f, 0.0f, 0.7f, 0.0f, 1.0f};
  for (float v : run(*makeBody(), signals, stringsOnly, 20))
    ASSERT_EQ(v, 0.0f);

  // ... and the direct pair comes through at 0.35 (a steady signal passes the low-pass).
  const auto direct = run(*makeBody(), directOnly, stringsOnly, 20);
  EXPECT_NEAR(direct[direct.size() / 2 - 1], 0.35f, 1e-4f);
  EXPECT_NEAR(direct.back(), 0.175f, 1e-4f);
}

TEST(InstrumentBody, RoomAddsALongTailOnlyWhenAsked) {
  // A closed lid, far microphones and a big room: the room rings on for seconds.
  Perspective perspective{1.0f, 1.0f, 0.7f, 1.0f, 1.0f};
  auto withRoom = makeBody(1.0);
  const auto wet = impulseResponse(*withRoom, perspective, 375); // 2 s
  perspective.roomAmount = 0.0f;
  auto dryBody = makeBody(1.0);
  const auto dry = impulseResponse(*dryBody, perspective, 375);
  const auto energyAfter = [](const std::vector<float>& x, std::size_t from) {
    double e = 0.0;
    for (std::size_t i = from; i < x.size() / 2; ++i)
      e += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return e;
  };
  EXPECT_GT(energyAfter(wet, 48000), 1e-6);  // after one second
  EXPECT_LT(energyAfter(dry, 48000), 1e-12); // the plate is 120 ms long
  EXPECT_GT(energyAfter(dry, 0), 1e-4);      // but the dry sound is there
}

TEST(InstrumentBody, ResponsesAreSynthesisedOnlyWhenTheirInputsChange) {
  InstrumentBody body;
  body.updateResponses(boardData(ModelKind::smallGrand), 0.5, 0.0); // before prepare: nothing
  EXPECT_EQ(body.platesSynthesised(), 0);
  EXPECT_FALSE(body.responsesReady());
  body.prepare(kRate, 256);
  const struct {
    ModelKind model;
    double warmth, roomSize;
    int plates, rooms;
  } steps[] = {
      {ModelKind::smallGrand, 0.5, 0.0, 1, 1},   // first: both
      {ModelKind::smallGrand, 0.5, 0.0, 1, 1},   // the same again: nothing
      {ModelKind::smallGrand, 0.505, 0.0, 1, 1}, // warmth moved by 0.005: kept
      {ModelKind::smallGrand, 0.52, 0.0, 2, 1},  // by 0.02: new plate
      {ModelKind::upright, 0.52, 0.0, 3, 1},     // model: new plate
      {ModelKind::upright, 0.52, 0.009, 3, 1},   // room size by 0.009: kept
      {ModelKind::upright, 0.52, 0.05, 3, 2},    // by 0.05: new room
  };
  for (const auto& step : steps) {
    body.updateResponses(boardData(step.model), step.warmth, step.roomSize);
    EXPECT_EQ(body.platesSynthesised(), step.plates);
    EXPECT_EQ(body.roomsSynthesised(), step.rooms);
  }
  // Another block size at the same rate keeps the responses; another rate needs new ones.
  body.prepare(kRate, 128);
  EXPECT_TRUE(body.responsesReady());
  body.updateResponses(boardData(ModelKind::upright), 0.52, 0.05);
  EXPECT_EQ(body.platesSynthesised(), 3);
  body.prepare(44100.0, 128);
  EXPECT_FALSE(body.responsesReady());
  body.updateResponses(boardData(ModelKind::upright), 0.52, 0.05);
  EXPECT_EQ(body.platesSynthesised(), 4);
  EXPECT_EQ(body.roomsSynthesised(), 3);
  EXPECT_TRUE(body.responsesReady());
}

TEST(InstrumentBody, ResponsesAreInPlaceFromTheFirstSample) {
  const Perspective perspective{0.8f, 0.6f, 0.9f, 0.7f, 1.0f};
  // Fresh: the responses are ready before the first block and used from its first sample.
  auto fresh = makeBody(0.2);
  EXPECT_TRUE(fresh->responsesReady());
  const auto first = impulseResponse(*fresh, perspective, 60);
  // Settled: a second of audio first, then cleared; the same impulse gives the same samples.
  auto settled = makeBody(0.2);
  Signals silence(256);
  run(*settled, silence, perspective, 190);
  settled->reset();
  EXPECT_EQ(impulseResponse(*settled, perspective, 60), first);

  // A burst of room sizes without audio in between leaves only the last one waiting.
  auto burst = makeBody(0.9);
  for (int i = 0; i < 20; ++i)
    burst->updateResponses(boardData(ModelKind::smallGrand), 0.5, 0.9 - 0.035 * i);
  burst->updateResponses(boardData(ModelKind::smallGrand), 0.5, 0.2);
  EXPECT_TRUE(burst->responsesReady());
  EXPECT_EQ(impulseResponse(*burst, perspective, 60), first);
}

TEST(InstrumentBody, ANewResponseWhilePlayingCrossFadesAndProcessingAllocatesNothing) {
  auto body = makeBody(0.1);
  Signals signals(256);
  for (auto& signal : signals.all)
    for (std::size_t i = 0; i < signal.size(); ++i)
      signal[i] = 0.1f * std::sin(0.01f * static_cast<float>(i));
  Perspective perspective;
  juce::AudioBuffer<float> buffer(2, 256);
  const auto play = [&](int blocks) {
    norva::testing::AllocationGuard guard;
    for (int b = 0; b < blocks; ++b) {
      perspective.micDistance = 0.01f * static_cast<float>(b % 50); // new arrivals
      perspective.lidOpening = b < 20 ? 0.0f : 1.0f;                // lid glides
      body->process(buffer, 0, 256, signals.section(), grand(), perspective);
      body->process(buffer, 0, 100, signals.section(), grand(), perspective);
    }
    return guard.violations();
  };
  EXPECT_EQ(play(30), 0);
  body->updateResponses(boardData(ModelKind::concertGrand), 0.3, 0.3);
  EXPECT_FALSE(body->responsesReady()); // 50 ms of cross-fade to run
  EXPECT_EQ(play(3), 0);
  EXPECT_FALSE(body->responsesReady());
  EXPECT_EQ(play(10), 0);
  EXPECT_TRUE(body->responsesReady());
  body->updateResponses(boardData(ModelKind::concertGrand), 0.3, 0.5); // frees the old ones
  EXPECT_EQ(play(10), 0);
  EXPECT_TRUE(body->responsesReady());
  {
    norva::testing::AllocationGuard guard;
    body->reset();
    EXPECT_EQ(guard.violations(), 0);
  }
  for (int i = 0; i < 256; ++i)
    ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
}
