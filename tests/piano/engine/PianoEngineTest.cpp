/*
 * Tests for PianoEngine. Each test builds an engine from the embedded boards through makeEngine,
 * drives it with note, pedal and setter events, and renders it in seconds or in sections of
 * samples. It then checks the output, the activity block the engine publishes, the damper
 * engagement of single keys, or the sympathetic strings. The helpers in the anonymous namespace
 * render both channels into one vector, measure its peak, and check samples for non-finite or
 * subnormal values.
 */
#include "piano/engine/PianoEngine.h"
#include "piano/documents/BoardDocuments.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace norva::piano;

namespace {

// The default rate for every engine here. ActivityIsPublishedEvery20ms relies on it, since its 960
// samples make 20 ms only at 48 kHz.
constexpr double kRate = 48000.0;

// Sets the model before preparing at the rate, and each test takes the engine in that state before
// sending any event.
std::unique_ptr<PianoEngine> makeEngine(ModelKind kind = ModelKind::smallGrand,
                                        double rate = kRate) {
  auto engine = std::make_unique<PianoEngine>(embeddedBoards());
  engine->setModel(kind);
  engine->prepare(rate);
  return engine;
}

// Renders `seconds` of the dry output; returns left and right interleaved by channel.
std::vector<float> renderSeconds(PianoEngine& engine, double seconds, double rate = kRate) {
  // The count is truncated toward zero. For example, 0.05 s at 48000 Hz gives 2400 samples per
  // channel, so the returned vector holds 4800 samples.
  const auto count = static_cast<std::size_t>(seconds * rate);
  std::vector<float> left(count), right(count);
  engine.render(left, right);
  // Appending the right channel after the left lets peakOf and the determinism check cover both
  // channels in one pass.
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// Returns the largest absolute sample, or 0 for an empty vector. Several tests compare it with
// exactly 0 to prove silence.
float peakOf(const std::vector<float>& x) {
  float peak = 0.0f;
  for (float v : x)
    peak = std::max(peak, std::abs(v));
  return peak;
}

// Fails on NaN, on infinities and on any nonzero subnormal sample. Zero passes.
bool allFiniteAndNormal(std::span<const float> x) {
  for (float v : x)
    if (!std::isfinite(v) || (v != 0.0f && std::fpclassify(v) == FP_SUBNORMAL))
      return false;
  return true;
}

} // namespace

// The expected values fit 7 raised to velocity to the power of the second argument, clamped at
// velocity 1. Velocity 0 gives 1, velocity 1 and above give 7, and 0.5 with 2.0 gives 7^0.25.
TEST(PianoEngine, HammerSpeedCurve) {
  EXPECT_DOUBLE_EQ(PianoEngine::hammerSpeedFor(0.0f, 1.0), 1.0);
  EXPECT_DOUBLE_EQ(PianoEngine::hammerSpeedFor(1.0f, 1.0), 7.0);
  EXPECT_DOUBLE_EQ(PianoEngine::hammerSpeedFor(2.0f, 1.0), 7.0);
  EXPECT_NEAR(PianoEngine::hammerSpeedFor(0.5f, 2.0), std::pow(7.0, 0.25), 1e-12);
}

// Velocity through the touch dynamics, as published in the activity block.
TEST(PianoEngine, DynamicsMapVelocity) {
  struct Case {
    float dynamics, velocity, expected;
  };
  // Dynamics 1 passes velocity through unchanged (0.6 stays 0.6) but keeps a floor of 0.02. At
  // dynamics 2 a soft 0.2 falls to that floor while 0.7 rises to 0.95.
  const Case cases[] = {{1.0f, 0.0f, 0.02f},
                        {4.0f, 1.0f, 1.0f},
                        {2.0f, 0.7f, 0.95f},
                        {2.0f, 0.2f, 0.02f},
                        {1.0f, 0.6f, 0.6f}};
  for (const Case& c : cases) {
    auto engine = makeEngine();
    engine->setDynamics(c.dynamics);
    engine->noteOn(60, c.velocity);
    // Note 60 is key index 39 (60 − 21), so the velocity word for middle C sits 39 slots after
    // kVelocity.
    EXPECT_NEAR(engine->getActivity().loadFloat(EngineActivity::kVelocity + 39), c.expected, 1e-6)
        << c.dynamics << " " << c.velocity;
  }
}

TEST(PianoEngine, NotesOutsideTheKeyboardAreIgnored) {
  auto engine = makeEngine();
  // The keyboard spans notes 21 to 108, so notes 20 and 109 fall just outside it at either end.
  engine->noteOn(20, 1.0f);
  engine->noteOn(109, 1.0f);
  EXPECT_EQ(engine->countSoundingKeys(), 0);
  EXPECT_EQ(peakOf(renderSeconds(*engine, 0.2)), 0.0f);
}

TEST(PianoEngine, OneStrikeCountedPerNoteOn) {
  auto engine = makeEngine();
  for (int i = 0; i < 3; ++i) {
    engine->noteOn(64, 0.5f);
    engine->renderSection(256);
    engine->noteOff(64, 0.5f);
    engine->renderSection(256);
  }
  engine->noteOn(65, 0.5f);
  // Strikes are indexed by key (note − 21). The count rises on noteOn itself, because key 65
  // counts 1 without any render after its press.
  EXPECT_EQ(engine->getActivity().strikes(64 - 21), 3u);
  EXPECT_EQ(engine->getActivity().strikes(65 - 21), 1u);
  EXPECT_EQ(engine->getActivity().strikes(66 - 21), 0u);
}

TEST(PianoEngine, ActivityIsPublishedEvery20ms) {
  auto engine = makeEngine();
  engine->setSustainPedal(0.8f);
  // 960 samples = 20 ms at 48 kHz: the sustain word appears only once that much has run.
  for (int i = 0; i < 3; ++i)
    engine->renderSection(240);
  // After 720 samples the sustain word is still unpublished. The fourth section of 240 samples
  // reaches 960, and the value then appears.
  EXPECT_EQ(engine->getActivity().loadFloat(EngineActivity::kSustain), 0.0f);
  engine->renderSection(240);
  EXPECT_FLOAT_EQ(engine->getActivity().loadFloat(EngineActivity::kSustain), 0.8f);
}

// A short press keeps the damper up a little after release; a long one is damped at once.
TEST(PianoEngine, ReleaseTiming) {
  auto engine = makeEngine();
  const int key = 60 - 21;
  engine->noteOn(60, 0.6f);
  renderSeconds(*engine, 0.05);
  engine->noteOff(60, 0.6f);
  renderSeconds(*engine, 0.04);
  // The first key was held only 50 ms, so 40 ms after release its damper is still fully up. By 70
  // ms after release the damper has begun to engage.
  EXPECT_EQ(engine->damperEngagementOf(key), 0.0);
  renderSeconds(*engine, 0.03);
  EXPECT_GT(engine->damperEngagementOf(key), 0.0);

  auto other = makeEngine();
  other->noteOn(60, 0.6f);
  renderSeconds(*other, 0.2);
  other->noteOff(60, 0.6f);
  // After a 200 ms hold, the damper starts engaging within 128 samples of release and reaches full
  // engagement within a further 100 ms.
  other->renderSection(128);
  EXPECT_GT(other->damperEngagementOf(key), 0.0);
  renderSeconds(*other, 0.1);
  EXPECT_EQ(other->damperEngagementOf(key), 1.0);
}

TEST(PianoEngine, HalfPedalling) {
  auto engine = makeEngine();
  engine->setSustainPedal(0.39f);
  renderSeconds(*engine, 0.5);
  // Engagement follows ((0.62 − pedal) / 0.47)³. At pedal 0.39 this is (0.23 / 0.47)³ ≈ 0.117. At
  // 0.62 and above the damper is fully lifted. The half-second render lets the damper settle
  // first. Key 10 is note 31.
  const double expected = std::pow((0.62 - 0.39) / 0.47, 3.0);
  EXPECT_NEAR(engine->damperEngagementOf(10), expected, 1e-6);
  engine->setSustainPedal(0.62f);
  renderSeconds(*engine, 0.5);
  EXPECT_EQ(engine->damperEngagementOf(10), 0.0);
}

TEST(PianoEngine, PedalNoiseOnlyWhenCrossingItsThresholds) {
  auto quiet = makeEngine();
  // Moves that stay between 0.31 and 0.45 make no pedal noise, so the render must be exactly
  // silent. Pressing to 0.6 does make noise.
  quiet->setSustainPedal(0.35f);
  quiet->setSustainPedal(0.45f);
  quiet->setSustainPedal(0.31f);
  EXPECT_EQ(peakOf(renderSeconds(*quiet, 0.3)), 0.0f);

  auto down = makeEngine();
  down->setSustainPedal(0.6f);
  EXPECT_GT(peakOf(renderSeconds(*down, 0.3)), 0.0f);

  auto up = makeEngine();
  up->setSustainPedal(0.45f); // no noise yet
  up->setSustainPedal(0.2f);  // released through 0.3
  EXPECT_GT(peakOf(renderSeconds(*up, 0.3)), 0.0f);
}

TEST(PianoEngine, SostenutoHoldsTheKeysDownWhenPressed) {
  auto engine = makeEngine();
  engine->noteOn(60, 0.6f);
  engine->noteOn(64, 0.6f);
  renderSeconds(*engine, 0.3);
  engine->setSostenutoPedal(true);
  engine->noteOff(60, 0.5f);
  engine->noteOff(64, 0.5f);
  // The sostenuto captures only keys that are down when it engages. Notes 60 and 64 stay undamped
  // after release, while 67 is damped once released.
  engine->noteOn(67, 0.6f); // pressed after the pedal: not held by it
  renderSeconds(*engine, 0.3);
  engine->noteOff(67, 0.5f);
  renderSeconds(*engine, 0.5);
  EXPECT_EQ(engine->damperEngagementOf(60 - 21), 0.0);
  EXPECT_EQ(engine->damperEngagementOf(64 - 21), 0.0);
  EXPECT_EQ(engine->damperEngagementOf(67 - 21), 1.0);
  engine->setSostenutoPedal(false);
  // Lifting the sostenuto damps the held key at once, with no render in between.
  EXPECT_EQ(engine->damperEngagementOf(60 - 21), 1.0);
}

// After a note and its release with the pedal up the sound dies away to nothing, and the
// soundboard stage stops 1.5 s after the last activity.
TEST(PianoEngine, ReleasedNoteDiesAwayAndTheBoardStops) {
  // Runs every model kind, from 0 up to kModelCount, so each model must pass the same decay and
  // tail bounds.
  for (int kind = 0; kind < kModelCount; ++kind) {
    SCOPED_TRACE(kind);
    auto engine = makeEngine(static_cast<ModelKind>(kind));
    engine->noteOn(48, 0.8f);
    const auto note = renderSeconds(*engine, 0.5);
    engine->noteOff(48, 0.5f);
    renderSeconds(*engine, 3.0);
    const auto tail = renderSeconds(*engine, 0.5);
    const float peak = peakOf(note);
    ASSERT_GT(peak, 0.0f);
    // A factor of 1e-5 in amplitude is −100 dB.
    EXPECT_LT(peakOf(tail), peak * 1e-5f); // below -100 dB
    EXPECT_EQ(engine->countSoundingKeys(), 0);
    EXPECT_LE(engine->remainingTail(), 0);
    // Once the tail has run out, a fresh section's soundboard buffers must be exactly zero, not
    // merely small.
    const auto section = engine->renderSection(256);
    for (std::size_t i = 0; i < section.soundboardLeft.size(); ++i) {
      ASSERT_EQ(section.soundboardLeft[i], 0.0f);
      ASSERT_EQ(section.soundboardRight[i], 0.0f);
    }
  }
}

TEST(PianoEngine, SameEventsRenderTheSameSamples) {
  auto a = makeEngine(ModelKind::concertGrand), b = makeEngine(ModelKind::concertGrand);
  for (PianoEngine* engine : {a.get(), b.get()}) {
    engine->setSustainPedal(0.7f);
    engine->noteOn(40, 0.7f);
    engine->noteOn(64, 0.5f);
  }
  const auto x = renderSeconds(*a, 1.0), y = renderSeconds(*b, 1.0);
  // A bitwise comparison, so even differences in the last bit of one sample between the two
  // identical engines fail the test.
  EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
}

TEST(PianoEngine, SustainedNotesSetSympatheticStringsRinging) {
  auto engine = makeEngine();
  engine->setSustainPedal(1.0f);
  renderSeconds(*engine, 0.2);
  engine->noteOn(36, 0.9f);
  renderSeconds(*engine, 1.0);
  // The octave and twelfth above C2 ring along (their dampers are up).
  EXPECT_GT(engine->getSympathetic().energyOf(48 - 21), 0.0f);
  EXPECT_GT(engine->getSympathetic().countActiveKeys(), 10);
}

// Seeded storms of notes, pedals and parameter changes at several sample rates: the output
// stays finite and free of subnormals, and rendering never allocates.
TEST(PianoEngine, RandomStormsStayCleanAndNeverAllocate) {
  for (const double rate : {44100.0, 48000.0, 96000.0}) {
    SCOPED_TRACE(rate);
    for (int kind = 0; kind < kModelCount; ++kind) {
      auto engine = makeEngine(static_cast<ModelKind>(kind), rate);
      std::mt19937 random(1234u + static_cast<unsigned>(kind));
      std::uniform_real_distribution<float> unit(0.0f, 1.0f);
      // Notes 15 to 112 reach past both ends of the keyboard, so out-of-range events are mixed
      // into the storm too.
      std::uniform_int_distribution<int> note(15, 112);
      int violations = 0;
      for (int block = 0; block < 400; ++block) {
        // Draws 0 to 5 events per block, because unit is below 1 and the product is truncated.
        const int events = static_cast<int>(unit(random) * 6.0f);
        {
          norva::testing::AllocationGuard eventGuard; // strokes, pedals and setters too
          for (int e = 0; e < events; ++e) {
            const float choice = unit(random);
            // The event odds are 45% note on, 35% note off, 8% sustain, 3% each for sostenuto, una
            // corda and the group of setters, 2% voicing, and 1% all notes off.
            if (choice < 0.45f) {
              engine->noteOn(note(random), unit(random));
            } else if (choice < 0.8f) {
              engine->noteOff(note(random), unit(random));
            } else if (choice < 0.88f) {
              engine->setSustainPedal(unit(random));
            } else if (choice < 0.91f) {
              engine->setSostenutoPedal(unit(random) < 0.5f);
            } else if (choice < 0.94f) {
              engine->setUnaCorda(unit(random) < 0.5f);
            } else if (choice < 0.97f) {
              engine->setStereoImage(unit(random), unit(random));
              engine->setPerspective(unit(random), unit(random));
              engine->setRegisterLevels(unit(random) * 12.0f - 6.0f, unit(random) * 12.0f - 6.0f);
              engine->setDynamics(unit(random) * 4.0f);
              engine->setActionNoise(unit(random) * 4.0f);
            } else if (choice < 0.99f) {
              Voicing voicing;
              // Hardness spans 0.25 up to just under 4. The other voicing factors span 0.5 up to
              // just under 1.5.
              voicing.hardness = std::pow(4.0, unit(random) * 2.0 - 1.0);
              voicing.unison = unit(random);
              voicing.sustain = 0.5 + unit(random);
              voicing.trebleDamping = 0.5 + unit(random);
              voicing.inharmonicity = 0.5 + unit(random);
              engine->setVoicing(voicing);
            } else {
              engine->allNotesOff();
            }
          }
          violations += eventGuard.violations();
        }
        // Each block renders between 1 and 255 samples, so section lengths vary throughout the
        // storm.
        const auto count = static_cast<std::size_t>(1 + unit(random) * 255.0f);
        norva::testing::AllocationGuard guard;
        const Section s = engine->renderSection(count);
        violations += guard.violations();
        // Every one of the eight buffers of the section is checked after every block, not only the
        // final block.
        for (const auto& signal : {s.soundboardLeft, s.soundboardRight, s.zones[0], s.zones[1],
                                   s.zones[2], s.zones[3], s.directLeft, s.directRight})
          ASSERT_TRUE(allFiniteAndNormal(signal)) << "block " << block;
      }
      // Sums the violations of both guards over all 400 blocks, so a single allocation in event
      // handling or rendering fails the test for that rate and model.
      EXPECT_EQ(violations, 0);
    }
  }
}
