// The keys' modes designed ahead of time on the library's worker: handed over only for the
// design asked for, and never changing what the engine renders.
#include "piano/documents/BoardDocuments.h"
#include "piano/engine/PianoEngine.h"
#include "piano/strings/PianoKey.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace norva::piano;

namespace {

constexpr double kRate = 48000.0;

Voicing voicingNumber(int i) {
  Voicing v;
  v.unison = 0.1 + 0.2 * (i % 4);
  v.sustain = 0.8 + 0.1 * (i % 5);
  v.inharmonicity = 0.9 + 0.05 * (i % 3);
  v.hammerWidth = 1.0 + 0.1 * (i % 2);
  return v;
}

// Calls `find` (in the audio thread's role) until the library hands out modes for the design.
const KeyModes* waitFor(KeyModeLibrary& library, std::size_t key,
                        const KeyModeLibrary::Design& design) {
  for (int i = 0; i < 2000; ++i) {
    if (const KeyModes* modes = library.find(key, design))
      return modes;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

// Waits until the engine's library has designed more sets than `before`.
void waitForBuild(const PianoEngine& engine, int before) {
  for (int i = 0; i < 2000 && engine.getModeLibrary().builtCount() <= before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::vector<float> render(PianoEngine& engine, std::size_t samples) {
  std::vector<float> left(samples), right(samples);
  engine.render(left, right);
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

// Two prepared engines: the first takes the modes designed ahead of time, the second designs
// them at every stroke (the reference).
std::array<std::unique_ptr<PianoEngine>, 2> designedAndAtTheStroke() {
  std::array<std::unique_ptr<PianoEngine>, 2> engines;
  for (auto& engine : engines) {
    engine = std::make_unique<PianoEngine>(embeddedBoards());
    engine->prepare(kRate);
  }
  engines[1]->useDesignedModes(false);
  return engines;
}

// What a stroke of `key` designs for itself under `design`: the reference a library's set is
// held to.
void designReference(KeyModes& reference, const Soundboard& soundboard,
                     const KeyModeLibrary::Design& design, std::size_t key) {
  std::vector<float> levels(KeyModes::kMaxPartials);
  const int note = static_cast<int>(key) + 21;
  for (int n = 1; n <= static_cast<int>(levels.size()); ++n)
    levels[static_cast<std::size_t>(n - 1)] =
        static_cast<float>(embeddedBoards()[design.model].partialLevel(note, n));
  PianoKey::designModes(reference, kRate, computeNote(scaleDesign(design.model), note, 440.0),
                        design.voicing,
                        soundboard.bridgeCoupling(design.model, static_cast<int>(key)), levels);
}

} // namespace

TEST(KeyModeLibrary, HandsOutOnlyTheDesignAskedFor) {
  Soundboard soundboard(embeddedBoards());
  soundboard.prepare(kRate);
  KeyModeLibrary library;
  const KeyModeLibrary::Design first{ModelKind::upright, Voicing{}};
  library.prepare(kRate, soundboard, embeddedBoards(), first);
  ASSERT_NE(library.find(39, first), nullptr) << "the first design is there at once";

  // Fast moves of the voicing and the model while the worker builds: whatever is handed out
  // is exactly the design of the moment, or nothing.
  KeyModes reference;
  reference.allocate();
  for (int i = 0; i < 240; ++i) {
    // Each design holds for 20 looks, about 40 ms: some are built in time, some not.
    const KeyModeLibrary::Design design{static_cast<ModelKind>(i / 80), voicingNumber(i / 20)};
    const std::size_t key = static_cast<std::size_t>(i * 7 % 88);
    const KeyModes* modes = library.find(key, design);
    if (modes != nullptr) {
      designReference(reference, soundboard, design, key);
      ASSERT_EQ(modes->modeCount, reference.modeCount) << i;
      EXPECT_EQ(std::memcmp(modes->restRe.data(), reference.restRe.data(),
                            reference.paddedCount * sizeof(float)),
                0)
          << i;
      EXPECT_EQ(modes->poles[0], reference.poles[0]) << i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // How many of these designs were built in time depends on the machine (under the sanitizers
  // perhaps none); that a design asked for is built at all is checked next.
  const KeyModeLibrary::Design last{ModelKind::concertGrand, voicingNumber(11)};
  library.find(0, last);
  EXPECT_NE(waitFor(library, 87, last), nullptr) << "a design asked for is built in the end";
}

// The same phrase with designed modes and with modes designed at every stroke, sample for
// sample, through a voicing move (strokes right after it and after the rebuild) and a change
// of model.
TEST(KeyModeLibrary, DesignedModesRenderTheSameSamples) {
  const auto engines = designedAndAtTheStroke();
  std::array<std::vector<float>, 2> output;
  const int chord[] = {36, 43, 48, 52, 55, 60, 64, 67, 72, 76};
  const auto phrase = [&](PianoEngine& engine, bool waitForRebuilds) {
    std::vector<float> out;
    const auto add = [&](std::size_t samples) {
      const auto part = render(engine, samples);
      out.insert(out.end(), part.begin(), part.end());
    };
    engine.setSustainPedal(1.0f);
    for (const int note : chord)
      engine.noteOn(note, 0.7f);
    add(4800);
    engine.setSustainPedal(0.0f);
    add(2400);
    const int before = engine.getModeLibrary().builtCount();
    engine.setVoicing(voicingNumber(3));
    engine.noteOn(62, 0.6f); // before the rebuild
    add(1200);
    if (waitForRebuilds)
      waitForBuild(engine, before);
    engine.setUnaCorda(true);
    engine.noteOn(61, 0.5f);
    engine.noteOn(98, 0.9f);
    add(4800);
    const int beforeModel = engine.getModeLibrary().builtCount();
    engine.setModel(ModelKind::concertGrand);
    if (waitForRebuilds)
      waitForBuild(engine, beforeModel);
    engine.setUnaCorda(false);
    for (const int note : chord)
      engine.noteOn(note + 1, 0.8f);
    add(4800);
    return out;
  };
  output[0] = phrase(*engines[0], true);
  output[1] = phrase(*engines[1], false);
  ASSERT_EQ(output[0].size(), output[1].size());
  EXPECT_EQ(std::memcmp(output[0].data(), output[1].data(), output[0].size() * sizeof(float)), 0);
  EXPECT_GE(engines[0]->getModeLibrary().builtCount(), 3);
}

// Only the first set is allocated at prepare; the worker allocates each spare set when it first
// builds one. A build lays the keys one after the other, each in just the room its modes take:
// every key of every set handed out holds exactly its own design (a key spilling into the next
// one's room would show here). A second prepare keeps the sets it has.
TEST(KeyModeLibrary, AllocatesTheSpareSetsWhenFirstBuilt) {
  Soundboard soundboard(embeddedBoards());
  soundboard.prepare(kRate);
  KeyModeLibrary library;
  const KeyModeLibrary::Design first{ModelKind::smallGrand, Voicing{}};
  library.prepare(kRate, soundboard, embeddedBoards(), first);
  EXPECT_EQ(library.allocatedCount(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(library.allocatedCount(), 1) << "nothing asked for, nothing allocated";

  KeyModes reference;
  reference.allocate();
  const auto same = [](const auto& a, const auto& b, std::size_t count) {
    return std::memcmp(a.data(), b.data(), count * sizeof(a[0])) == 0;
  };
  // Each design in turn: sets 1 and 2 are allocated by the first two builds, then reused.
  const int expected[] = {2, 3, 3, 3};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const KeyModeLibrary::Design design{static_cast<ModelKind>(i % 3), voicingNumber(i + 1)};
    ASSERT_NE(waitFor(library, 20, design), nullptr);
    EXPECT_EQ(library.allocatedCount(), expected[i]);
    for (std::size_t key = 0; key < KeyModeLibrary::kKeys; ++key) {
      SCOPED_TRACE(key);
      const KeyModes* modes = library.find(key, design);
      ASSERT_NE(modes, nullptr);
      designReference(reference, soundboard, design, key);
      tableRestLogs(reference);
      const std::size_t n = reference.paddedCount;
      ASSERT_EQ(modes->paddedCount, n);
      EXPECT_TRUE(same(modes->poles, reference.poles, n));
      EXPECT_TRUE(same(modes->eigen, reference.eigen, 3 * n));
      EXPECT_TRUE(same(modes->partialLevel, reference.partialLevel, KeyModes::kMaxPartials));
      EXPECT_TRUE(same(modes->inputRe, reference.inputRe, n));
      EXPECT_TRUE(same(modes->restLog, reference.restLog, n));
    }
  }
  library.prepare(kRate, soundboard, embeddedBoards(), first);
  EXPECT_EQ(library.allocatedCount(), 3);
  EXPECT_NE(library.find(5, first), nullptr);
}

// A key that reads its modes in place pins the set: a newer set is not taken (so the worker
// cannot rewrite the one read) until the key is given back.
TEST(KeyModeLibrary, ALentSetStaysInFrontUntilGivenBack) {
  Soundboard soundboard(embeddedBoards());
  soundboard.prepare(kRate);
  KeyModeLibrary library;
  const KeyModeLibrary::Design first{ModelKind::smallGrand, Voicing{}};
  library.prepare(kRate, soundboard, embeddedBoards(), first);
  const KeyModes* lent = library.find(40, first);
  ASSERT_NE(lent, nullptr);
  library.lend(40);
  const KeyModeLibrary::Design next{ModelKind::smallGrand, voicingNumber(5)};
  const int before = library.builtCount();
  EXPECT_EQ(library.find(40, next), nullptr);
  for (int i = 0; i < 2000 && library.builtCount() <= before; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(library.builtCount(), before);
  EXPECT_TRUE(library.waitsForLentKeys());
  EXPECT_EQ(library.find(40, next), nullptr) << "the newer set waits for the lent key";
  EXPECT_EQ(library.find(40, first), lent) << "the lent set is still handed out";
  library.giveBack(40);
  EXPECT_FALSE(library.waitsForLentKeys());
  EXPECT_NE(library.find(40, next), nullptr);
}

// Keys that read their modes in place and still sound when newer sets arrive copy them, so
// they ring on unchanged while the worker rewrites the sets they read: the same samples as
// modes designed at every stroke, through three voicing moves under the pedal, whether a block
// or a stroke gives them back, and the copies allocate nothing.
TEST(KeyModeLibrary, SoundingKeysKeepTheirModesThroughNewSets) {
  const auto engines = designedAndAtTheStroke();
  int violations = 0;
  const auto phrase = [&](PianoEngine& engine, bool waitForRebuilds) {
    std::vector<float> out;
    engine.setSustainPedal(1.0f);
    for (const int note : {33, 45, 57, 64, 76, 88})
      engine.noteOn(note, 0.7f);
    for (int move = 1; move <= 3; ++move) {
      const auto part = render(engine, 2400);
      out.insert(out.end(), part.begin(), part.end());
      const int before = engine.getModeLibrary().builtCount();
      engine.setVoicing(voicingNumber(move));
      if (waitForRebuilds)
        waitForBuild(engine, before);
      {
        // A block gives four sounding keys back (they copy their modes), the stroke the rest
        // and takes the new set, without allocating.
        norva::testing::AllocationGuard guard;
        engine.renderSection(64);
        engine.noteOn(60 + move, 0.6f);
        engine.renderSection(64);
        violations += guard.violations();
      }
    }
    const auto part = render(engine, 9600);
    out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const auto designed = phrase(*engines[0], true);
  const auto atStroke = phrase(*engines[1], false);
  ASSERT_EQ(designed.size(), atStroke.size());
  EXPECT_EQ(std::memcmp(designed.data(), atStroke.data(), designed.size() * sizeof(float)), 0);
  EXPECT_GE(engines[0]->getModeLibrary().builtCount(), 4);
  EXPECT_EQ(violations, 0);
}

// Strokes that take designed modes, and strokes right after a voicing move that design their
// own, allocate nothing and take no lock, and their contact blocks (split into sub-steps in the
// treble, from tabled or computed roots) stay finite and free of subnormals.
TEST(KeyModeLibrary, StrokesNeverAllocate) {
  for (const double rate : {44100.0, 96000.0}) {
    SCOPED_TRACE(rate);
    PianoEngine engine(embeddedBoards());
    engine.prepare(rate);
    int violations = 0;
    std::size_t bad = 0;
    for (int round = 0; round < 3; ++round) {
      {
        norva::testing::AllocationGuard guard;
        // The first round plays the design built at prepare, the others a voicing just moved.
        if (round > 0)
          engine.setVoicing(voicingNumber(round));
        for (int note = 30; note <= 108; note += 6)
          engine.noteOn(note, round == 1 ? 1.0f : 0.6f);
        for (int block = 0; block < 4; ++block) {
          const Section s = engine.renderSection(64);
          for (const auto& signal : {s.soundboardLeft, s.soundboardRight, s.zones[0], s.zones[1],
                                     s.zones[2], s.zones[3], s.directLeft, s.directRight})
            for (const float x : signal)
              bad += !std::isfinite(x) || std::fpclassify(x) == FP_SUBNORMAL ? 1 : 0;
        }
        violations += guard.violations();
      }
      engine.reset();
    }
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(bad, 0u);
  }
}
