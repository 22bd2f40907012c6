// A key given modes designed ahead of time sounds exactly like a key that designs them at the
// stroke: the engine hands designed modes to the audio thread, and whether they arrived in time
// must not change a single sample.
#include "piano/strings/PianoKey.h"

#include <gtest/gtest.h>

#include <array>
#include <complex>
#include <cstring>
#include <vector>

using namespace norva::piano;

namespace {

// A coupling shorter than the partial list, so that both the given and the default coupling
// are exercised.
std::vector<std::complex<float>> someCoupling() {
  std::vector<std::complex<float>> c;
  for (int n = 1; n <= 20; ++n)
    c.emplace_back(2e-4f * static_cast<float>(n), -1e-4f * static_cast<float>(n % 3));
  return c;
}

std::vector<float> someLevels() {
  std::vector<float> levels;
  for (int n = 1; n <= 40; ++n)
    levels.push_back(1.0f / (1.0f + 0.05f * static_cast<float>(n)));
  return levels;
}

struct Case {
  const char* name;
  int note;
  ModelKind model;
  double rate;
  Voicing voicing;
  bool unaCorda;
};

Voicing voicingWith(double unison, double inharmonicity, double sustain, double width) {
  Voicing v;
  v.unison = unison;
  v.inharmonicity = inharmonicity;
  v.sustain = sustain;
  v.hammerWidth = width;
  v.trebleDamping = 1.3;
  v.coupling = 0.8;
  return v;
}

// Strikes twice (the second stroke while the key sounds) and renders 0.2 s.
std::vector<float> play(const Case& c, const KeyModes* designed,
                        std::span<const std::complex<float>> coupling,
                        std::span<const float> levels) {
  PianoKey key;
  key.prepare(c.rate);
  key.setNote(computeNote(scaleDesign(c.model), c.note, 440.0));
  key.setBridgeCoupling(coupling);
  key.setPartialLevels(levels);
  Strike stroke;
  stroke.hammerSpeed = 3.0;
  stroke.voicing = c.voicing;
  stroke.unaCorda = c.unaCorda;
  key.strike(stroke, designed);
  std::vector<float> out(static_cast<std::size_t>(0.2 * c.rate), 0.0f);
  const std::size_t half = out.size() / 2;
  key.render({out.data(), half});
  key.setDamperEngagement(0.4, true);
  key.strike(stroke, designed);
  key.render({out.data() + half, out.size() - half});
  return out;
}

} // namespace

TEST(KeyModes, DesignedAheadSoundsExactlyLikeDesignedAtTheStroke) {
  const auto coupling = someCoupling();
  const auto levels = someLevels();
  const Case cases[] = {
      {"A0, one string", 21, ModelKind::concertGrand, 48000.0, Voicing{}, false},
      {"E2, two strings", 40, ModelKind::smallGrand, 44100.0, voicingWith(0.6, 1.3, 0.8, 1.2),
       false},
      {"middle C, una corda", 60, ModelKind::smallGrand, 48000.0, voicingWith(0.1, 0.7, 1.5, 0.8),
       true},
      {"C7 at 96 kHz", 96, ModelKind::upright, 96000.0, voicingWith(0.9, 1.0, 1.0, 1.0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyModes designed;
    designed.allocate();
    // Leave a larger design behind first: the copy must not carry any of it along.
    PianoKey::designModes(designed, c.rate, computeNote(scaleDesign(c.model), 30, 440.0), Voicing{},
                          coupling, levels);
    PianoKey::designModes(designed, c.rate, computeNote(scaleDesign(c.model), c.note, 440.0),
                          c.voicing, coupling, levels);
    const auto own = play(c, nullptr, coupling, levels);
    const auto given = play(c, &designed, coupling, levels);
    ASSERT_EQ(own.size(), given.size());
    EXPECT_EQ(std::memcmp(own.data(), given.data(), own.size() * sizeof(float)), 0);
    float peak = 0.0f;
    for (const float x : own)
      peak = std::max(peak, std::abs(x));
    EXPECT_GT(peak, 0.0f);
  }
}

// A set of the mode library is laid over storage that is never filled, and a key copies from
// it or reads it in place: a design must write every value either reads. Designed over storage
// filled with zeros and over storage filled with NaN patterns, the copies must not differ in a
// single byte.
TEST(KeyModes, ADesignWritesEveryValueThatIsRead) {
  const auto coupling = someCoupling();
  const auto levels = someLevels();
  const Case cases[] = {
      {"A0", 21, ModelKind::concertGrand, 48000.0, Voicing{}, false},
      {"E2", 40, ModelKind::smallGrand, 44100.0, voicingWith(0.6, 1.3, 0.8, 1.2), false},
      {"C7 at 96 kHz", 96, ModelKind::upright, 96000.0, Voicing{}, false},
      {"C8", 108, ModelKind::smallGrand, 44100.0, voicingWith(0.1, 2.0, 1.0, 1.0), false},
  };
  const auto bytesOf = [](const auto& buffer) {
    return std::vector<unsigned char>(
        reinterpret_cast<const unsigned char*>(buffer.data()),
        reinterpret_cast<const unsigned char*>(buffer.data() + buffer.size()));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<KeyModes, 2> copies;
    for (const int fill : {0x00, 0xff}) {
      norva::dsp::AlignedBlock block;
      block.allocate(KeyModes::storageBytes());
      std::memset(block.data(), fill, block.size());
      KeyModes placed;
      placed.placeIn(block);
      PianoKey::designModes(placed, c.rate, computeNote(scaleDesign(c.model), c.note, 440.0),
                            c.voicing, coupling, levels);
      KeyModes& copy = copies[fill == 0 ? 0 : 1];
      copy.allocate();
      copy.assign(placed);
    }
    const KeyModes &a = copies[0], &b = copies[1];
    ASSERT_GT(a.modeCount, 0u);
    EXPECT_EQ(bytesOf(a.poles), bytesOf(b.poles));
    EXPECT_EQ(bytesOf(a.damperWeight), bytesOf(b.damperWeight));
    EXPECT_EQ(bytesOf(a.eigen), bytesOf(b.eigen));
    EXPECT_EQ(bytesOf(a.eigenNorm), bytesOf(b.eigenNorm));
    EXPECT_EQ(bytesOf(a.partialLevel), bytesOf(b.partialLevel));
    EXPECT_EQ(bytesOf(a.partialTap), bytesOf(b.partialTap));
    EXPECT_EQ(bytesOf(a.partialIndex), bytesOf(b.partialIndex));
    EXPECT_EQ(bytesOf(a.companion), bytesOf(b.companion));
    for (auto array : {&KeyModes::outputIm, &KeyModes::outputRe, &KeyModes::glideWeight,
                       &KeyModes::phaseStep, &KeyModes::restRe, &KeyModes::restIm,
                       &KeyModes::inputRe, &KeyModes::inputIm, &KeyModes::tapIm, &KeyModes::tapRe})
      EXPECT_EQ(bytesOf(a.*array), bytesOf(b.*array));
  }
}
