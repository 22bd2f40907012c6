// Moving a voicing knob while the piano rings: the sympathetic strings keep their vibration
// and the keys being played stay marked as struck (so their sympathetic twin does not start
// ringing beside the played string). A new model still starts from silence.
#include "piano/documents/BoardDocuments.h"
#include "piano/engine/PianoEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace norva::piano {
namespace {

constexpr double kRate = 48000.0;
constexpr int kPlayed[] = {48, 60};

// The pedal down, two keys held and ringing for half a second.
std::unique_ptr<PianoEngine> ringingEngine() {
  auto engine = std::make_unique<PianoEngine>(embeddedBoards());
  engine->prepare(kRate);
  engine->setSustainPedal(1.0f);
  for (int s = 0; s < 20; ++s)
    engine->renderSection(256);
  for (const int note : kPlayed)
    engine->noteOn(note, 0.9f);
  for (int s = 0; s < 90; ++s)
    engine->renderSection(256);
  return engine;
}

double sympatheticEnergy(const PianoEngine& engine) {
  double sum = 0.0;
  for (int k = 0; k < 88; ++k)
    sum += engine.getSympathetic().energyOf(k);
  return sum;
}

TEST(VoicingChangeTest, AVoicingChangeKeepsTheRingingAndTheStruckKeys) {
  struct Case {
    const char* name;
    double Voicing::*knob;
    double value;
  };
  for (const Case& c : {Case{"sustain", &Voicing::sustain, 1.4},
                        Case{"treble damping", &Voicing::trebleDamping, 0.7},
                        Case{"inharmonicity", &Voicing::inharmonicity, 1.2}}) {
    SCOPED_TRACE(c.name);
    auto engine = ringingEngine();
    const int ringing = engine->getSympathetic().countActiveKeys();
    const double energy = sympatheticEnergy(*engine);
    ASSERT_GT(ringing, 10);

    Voicing voicing;
    voicing.*c.knob = c.value;
    engine->setVoicing(voicing);

    EXPECT_EQ(engine->getSympathetic().countActiveKeys(), ringing);
    EXPECT_NEAR(sympatheticEnergy(*engine), energy, 1e-6 * energy);
    for (const int note : kPlayed)
      EXPECT_TRUE(engine->getSympathetic().key(note - 21).struck) << note;
    // And they ring on.
    for (int s = 0; s < 10; ++s)
      engine->renderSection(256);
    EXPECT_GT(sympatheticEnergy(*engine), 0.5 * energy);
  }
}

TEST(VoicingChangeTest, ANewModelStartsFromSilence) {
  auto engine = ringingEngine();
  engine->setModel(ModelKind::concertGrand);
  EXPECT_EQ(engine->getSympathetic().countActiveKeys(), 0);
  EXPECT_EQ(sympatheticEnergy(*engine), 0.0);
  for (const int note : kPlayed)
    EXPECT_FALSE(engine->getSympathetic().key(note - 21).struck) << note;
}

} // namespace
} // namespace norva::piano
