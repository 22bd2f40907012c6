#include "piano/strings/SympatheticResonance.h"
#include "piano/board/Soundboard.h"
#include "piano/board/documents/BoardDocuments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace norva::piano;

namespace {

constexpr double kRate = 48000.0;
constexpr std::size_t kBlock = kMaxSection;

// The sympathetic strings of the small grand, all dampers on, with port motion on every port.
struct Strings {
  std::unique_ptr<Soundboard> board = std::make_unique<Soundboard>(embeddedBoards());
  std::unique_ptr<SympatheticResonance> strings = std::make_unique<SympatheticResonance>();
  std::vector<float> motion = std::vector<float>(12 * kBlock, 0.0f);
  std::vector<float> high = std::vector<float>(12 * kBlock, 0.0f);
  std::vector<float> force = std::vector<float>(12 * kBlock, 0.0f);
  std::vector<float> zones = std::vector<float>(4 * kBlock, 0.0f);

  Strings() {
    board->prepare(kRate);
    board->select(ModelKind::smallGrand);
    strings->prepare(kRate);
    std::array<NoteParameters, 88> notes;
    for (int k = 0; k < 88; ++k) {
      notes[static_cast<std::size_t>(k)] =
          computeNote(scaleDesign(ModelKind::smallGrand), k + 21, 440.0);
      strings->setNote(k, notes[static_cast<std::size_t>(k)], {}, board->data(),
                       board->bridgeCoupling(k));
      strings->setDamperEngagement(k, 1.0);
    }
    strings->setDuplex(notes, board->data());
    strings->setCoupling(0.15f);
    // Square waves of bridge motion (m/s^2) below the crossover and above it.
    for (std::size_t i = 0; i < motion.size(); ++i) {
      motion[i] = std::sin(0.37 * static_cast<double>(i)) > 0.0 ? 10.0f : -10.0f;
      high[i] = std::sin(0.71 * static_cast<double>(i)) > 0.0 ? 10.0f : -10.0f;
    }
  }
  bool render(bool excite = true) {
    return strings->render(excite, motion, high, kBlock, force, zones);
  }
};

} // namespace

TEST(SympatheticResonance, NoCouplingRendersNothing) {
  Strings s;
  s.strings->setCoupling(0.0f);
  EXPECT_FALSE(s.render());
  s.strings->setCoupling(-1.0f);
  EXPECT_FALSE(s.render());
}

TEST(SympatheticResonance, DampersDecideWhoListensAndRings) {
  Strings s;
  const int damped = 30, nearlyFree = 31;
  s.strings->setDamperEngagement(damped, 0.999);
  s.strings->setDamperEngagement(nearlyFree, 0.998); // 1.0 -> 0.998 is a change of 0.002...
  s.strings->setDamperEngagement(nearlyFree, 0.5);
  s.strings->setDamperEngagement(nearlyFree, 0.998); // ...so get there from 0.5
  ASSERT_TRUE(s.render());
  EXPECT_EQ(s.strings->energyOf(damped), 0.0f);
  EXPECT_GT(s.strings->energyOf(nearlyFree), 0.0f);
  // Undamped treble strings (notes 89..108) always ring along.
  EXPECT_GT(s.strings->energyOf(100 - 21), 0.0f);
  const auto& listening = s.strings->listeningPorts();
  const auto& key = s.strings->key(nearlyFree);
  EXPECT_TRUE(listening[static_cast<std::size_t>(key.ports[0])]);
  EXPECT_TRUE(listening[static_cast<std::size_t>(key.ports[1])]);
}

TEST(SympatheticResonance, StruckStringIsNotExcitedButRingsOn) {
  Strings s;
  const int k = 40;
  s.strings->setDamperEngagement(k, 0.0);
  s.render();
  const float ringing = s.strings->energyOf(k);
  ASSERT_GT(ringing, 0.0f);
  s.strings->setStruck(k, true);
  s.render();
  const float after = s.strings->energyOf(k);
  EXPECT_GT(after, 0.0f);
  // Without excitation the string only decays: a second block from silence stays silent.
  Strings quiet;
  quiet.strings->setDamperEngagement(k, 0.0);
  quiet.strings->setStruck(k, true);
  quiet.render();
  EXPECT_EQ(quiet.strings->energyOf(k), 0.0f);
}

TEST(SympatheticResonance, ModesBeyondThePartialCountAreSilent) {
  Strings s;
  const NoteParameters top = computeNote(scaleDesign(ModelKind::smallGrand), 108, 440.0);
  ASSERT_EQ(top.partialCount, 3);
  const auto& key = s.strings->key(87);
  for (std::size_t j = 3; j < SympatheticResonance::kModes; ++j) {
    EXPECT_EQ(key.radiation[j], 0.0f);
    EXPECT_EQ(key.lowInput[j], 0.0f);
    EXPECT_EQ(key.highInput[j], 0.0f);
  }
  EXPECT_GT(key.radiation[0], 0.0f);
}

TEST(SympatheticResonance, DuplexSegmentsAreTunedToHarmonics) {
  Strings s;
  // Record 2 serves key indices 59..62; key index 60 holds modes 4..7.
  const auto& record = s.strings->duplexRecord(2);
  const NoteParameters source = computeNote(scaleDesign(ModelKind::smallGrand), 81, 440.0);
  const double segment = 2.0 * source.frequency * std::pow(2.0, 8.0 / 1200.0);
  EXPECT_NEAR(record.phaseStep[4], 2.0 * M_PI * segment / kRate, 1e-12);
  EXPECT_NEAR(record.phaseStep[5], 2.0 * 2.0 * M_PI * segment / kRate, 1e-12);
  EXPECT_NEAR(record.decay[0], 6.91 / 1.5, 1e-9);
  EXPECT_FALSE(record.hasDamper);
}

TEST(SympatheticResonance, FreeStringsFeedBackAndFallSilent) {
  Strings s;
  for (int k = 0; k < 88; ++k)
    s.strings->setDamperEngagement(k, 0.0);
  ASSERT_TRUE(s.render());
  float forcePeak = 0.0f;
  for (float x : s.force)
    forcePeak = std::max(forcePeak, std::abs(x));
  EXPECT_GT(forcePeak, 0.0f);
  EXPECT_GT(s.strings->countActiveKeys(), 80);
  std::fill(s.motion.begin(), s.motion.end(), 0.0f);
  std::fill(s.high.begin(), s.high.end(), 0.0f);
  for (int k = 0; k < 88; ++k)
    s.strings->setDamperEngagement(k, 1.0);
  for (int block = 0; block < 2000 && s.strings->isRinging(); ++block)
    s.render(false);
  EXPECT_FALSE(s.strings->isRinging());
}

// Blocks shorter than their rows render nothing instead of reading past their ends.
TEST(SympatheticResonance, ShortBlocksRenderNothing) {
  Strings s;
  std::vector<float> shortRows(kBlock, 0.0f);
  EXPECT_FALSE(s.strings->render(true, shortRows, s.high, kBlock, s.force, s.zones));
  EXPECT_FALSE(s.strings->render(true, s.motion, s.high, kBlock, s.force, shortRows));
  EXPECT_TRUE(s.render());
}
