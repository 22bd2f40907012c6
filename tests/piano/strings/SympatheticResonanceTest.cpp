#include "piano/strings/SympatheticResonance.h"
#include "piano/board/Soundboard.h"
#include "piano/documents/BoardDocuments.h"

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
  const auto weights = s.strings->weights(87);
  for (std::size_t j = 3; j < SympatheticResonance::kModes; ++j) {
    EXPECT_EQ(weights.radiation[j], 0.0f);
    EXPECT_EQ(weights.lowInput[j], 0.0f);
    EXPECT_EQ(weights.highInput[j], 0.0f);
  }
  EXPECT_GT(weights.radiation[0], 0.0f);
}

TEST(SympatheticResonance, UpperPartialsRingOnlyWhereTheyLieLow) {
  Strings s;
  // Notes and whether their partials 9 to 16 ring: all of them below about E4, none above
  // (their 9th partial lies above 3 kHz); the lower 8 ring on every string.
  const struct {
    int note;
    bool upper;
  } cases[] = {{33, true}, {48, true}, {60, true}, {67, false}, {84, false}, {105, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const int k = c.note - 21;
    const auto weights = s.strings->weights(k);
    EXPECT_GT(weights.radiation[0], 0.0f);
    EXPECT_EQ(weights.radiation[8] > 0.0f, c.upper);
    EXPECT_EQ(s.strings->key(k).liveGroups, c.upper ? 3 : 1);
  }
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

namespace {

// Plain model of one section in double precision, string after string: each free string
// hears the blend of its two ports, rings, and adds its bridge force to its listening port and
// its zone (the outputs scaled by the coupling at the end).
void referenceSection(const SympatheticResonance& strings, const Strings& s, float coupling,
                      std::vector<std::vector<std::complex<double>>>& state,
                      std::vector<double>& force, std::vector<double>& zones) {
  constexpr std::size_t kModes = SympatheticResonance::kModes;
  std::fill(force.begin(), force.end(), 0.0);
  std::fill(zones.begin(), zones.end(), 0.0);
  for (std::size_t string = 0; string < SympatheticResonance::kStrings; ++string) {
    const auto& key = string < 88 ? strings.key(static_cast<int>(string))
                                  : strings.duplexRecord(static_cast<int>(string - 88));
    const bool free = !key.hasDamper || key.damperEngagement < 0.999;
    const double a = free ? coupling * key.portFraction : 0.0;
    const double b = free ? coupling * (1.0 - key.portFraction) : 0.0;
    const auto w = strings.weights(string);
    const double e = key.hasDamper ? key.damperEngagement : 0.0;
    for (std::size_t j = 0; j < kModes; ++j) {
      const double r =
          std::exp((-e * key.damperDecay * key.damperWeight[j] - key.decay[j]) / kRate);
      const std::complex<double> pole = std::polar(r, key.phaseStep[j]);
      auto& z = state[string][j];
      for (std::size_t t = 0; t < kBlock; ++t) {
        const auto row = [&](const std::vector<float>& rows) {
          return b * rows[static_cast<std::size_t>(key.ports[0]) * kBlock + t] +
                 a * rows[static_cast<std::size_t>(key.ports[1]) * kBlock + t];
        };
        z *= pole;
        z += w.lowInput[j] * row(s.motion) + w.highInput[j] * row(s.high);
        force[static_cast<std::size_t>(key.listeningPort) * kBlock + t] +=
            coupling * w.portWeight[j] * z.imag();
        zones[static_cast<std::size_t>(key.zone) * kBlock + t] +=
            coupling * w.radiation[j] * z.imag();
      }
    }
  }
}

} // namespace

// Strings are rung several at a time (those sharing a port and a zone); every string's
// force must still reach its own port and zone, as a plain model rung string by string says.
TEST(SympatheticResonance, MatchesPlainModelStringByString) {
  Strings s;
  // Free keys scattered over the keyboard, some next to each other, and partly lifted dampers.
  for (int k : {0, 1, 2, 9, 30, 31, 33, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 70, 86})
    s.strings->setDamperEngagement(k, k % 3 == 0 ? 0.0 : 0.5);
  std::vector<std::vector<std::complex<double>>> state(SympatheticResonance::kStrings,
                                                       std::vector<std::complex<double>>(16));
  std::vector<double> force(12 * kBlock), zones(4 * kBlock);
  for (int section = 0; section < 3; ++section) {
    std::fill(s.zones.begin(), s.zones.end(), 0.0f);
    ASSERT_TRUE(s.render());
    referenceSection(*s.strings, s, 0.15f, state, force, zones);
    double peak = 0.0;
    for (double x : force)
      peak = std::max(peak, std::abs(x));
    ASSERT_GT(peak, 0.0);
    for (std::size_t i = 0; i < force.size(); ++i)
      ASSERT_NEAR(s.force[i], force[i], 1e-4 * peak) << "port sample " << i;
    for (std::size_t i = 0; i < zones.size(); ++i)
      ASSERT_NEAR(s.zones[i], zones[i], 1e-4 * peak) << "zone sample " << i;
  }
}

// A quiet string that a drive too weak to matter in any one section keeps pushing at its own
// frequency must still build up its resonance: what is left out while it is let be adds up
// and never exceeds a weighted amplitude of 1e-5 per group of modes.
TEST(SympatheticResonance, AWeakDriveAtResonanceBuildsUpAsAStrongOne) {
  const int key = 39; // C4: both groups of its modes ring
  float amplitude[2] = {};
  for (const float level : {1e-3f, 10.0f}) {
    Strings s;
    s.strings->setDamperEngagement(key, 0.0);
    const double step = s.strings->key(key).phaseStep[0];
    for (std::size_t section = 0; section < 600; ++section) {
      for (std::size_t p = 0; p < 12; ++p)
        for (std::size_t t = 0; t < kBlock; ++t)
          s.motion[p * kBlock + t] =
              level *
              static_cast<float>(std::sin(step * static_cast<double>(section * kBlock + t)));
      std::fill(s.high.begin(), s.high.end(), 0.0f);
      ASSERT_TRUE(s.render());
    }
    amplitude[level > 1.0f ? 1 : 0] = std::sqrt(s.strings->energyOf(key)) / level;
  }
  ASSERT_GT(amplitude[1], 0.0f);
  // The weak drive's string reaches a weighted amplitude of about 1.2e-4 here.
  EXPECT_NEAR(amplitude[0] * 1e-3f, amplitude[1] * 1e-3f, 2e-5f);
  EXPECT_GT(amplitude[0] * 1e-3f, 1e-4f);
}
