// The keys tuned to concert pitches, temperaments and the aural stretch: the strings' first
// partials land on their targets, the unisons beat as in equal temperament, and a retuning
// reaches each key at its next stroke without allocating.
#include "piano/model/Tuning.h"
#include "piano/documents/BoardDocuments.h"
#include "piano/engine/PianoEngine.h"
#include "piano/strings/PianoKey.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <vector>

using namespace norva::piano;

namespace {

constexpr double kRate = 48000.0;
constexpr double kTwoPi = 6.283185307179586;

double cents(double ratio) {
  return 1200.0 * std::log2(ratio);
}

// The keys' frequencies for a temperament built on C at a concert pitch, with or without the
// aural stretch of the model's strings at the neutral voicing.
KeyValues tuningOf(ModelKind model, Temperament temperament, double pitch, Stretch stretch) {
  KeyValues offsets = temperedOffsets(temperament, 0);
  if (stretch == Stretch::aural) {
    const KeyValues stretched = auralStretch(scaleDesign(model), 1.0, pitch);
    for (std::size_t k = 0; k < kKeys; ++k)
      offsets[k] += stretched[k];
  }
  return keyFrequencies(pitch, offsets);
}

// The first partial of each string of a key's designed modes, Hz.
struct FirstPartials {
  double mean = 0.0;
  double lowest = 0.0, highest = 0.0;
};

FirstPartials firstPartials(const KeyModes& modes) {
  FirstPartials found{0.0, 1e9, 0.0};
  int strings = 0;
  for (std::size_t j = 0; j < modes.modeCount; ++j) {
    if (modes.partialIndex[j] != 0 || modes.companion[j] != 0)
      continue;
    const double f = modes.poles[j].imag() / kTwoPi;
    found.mean += f;
    found.lowest = std::min(found.lowest, f);
    found.highest = std::max(found.highest, f);
    ++strings;
  }
  found.mean /= std::max(strings, 1);
  return found;
}

class KeyDesigner {
public:
  KeyDesigner() : soundboard(embeddedBoards()), levels(KeyModes::kMaxPartials) {
    soundboard.prepare(kRate);
    modes.allocate();
  }
  // The first partials of key index k of a model tuned to `frequency`.
  FirstPartials design(ModelKind model, std::size_t k, double frequency) {
    const int note = noteOfKey(k);
    for (int n = 1; n <= static_cast<int>(levels.size()); ++n)
      levels[static_cast<std::size_t>(n - 1)] =
          static_cast<float>(embeddedBoards()[model].partialLevel(note, n));
    PianoKey::designModes(modes, kRate, computeTunedNote(scaleDesign(model), note, frequency),
                          Voicing{}, soundboard.bridgeCoupling(model, static_cast<int>(k)), levels);
    return firstPartials(modes);
  }

private:
  Soundboard soundboard;
  std::vector<float> levels;
  KeyModes modes;
};

// The frequency of the strongest peak of `signal` within `spanCents` of `near`: the Hann
// windowed spectrum searched on a fine grid, then refined by a parabola through the peak.
double peakNear(const std::vector<float>& signal, double near, double spanCents) {
  const std::size_t n = signal.size();
  std::vector<double> windowed(n);
  for (std::size_t i = 0; i < n; ++i)
    windowed[i] = signal[i] *
                  (0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n)));
  const auto magnitude = [&](double f) {
    const std::complex<double> step = std::polar(1.0, -kTwoPi * f / kRate);
    std::complex<double> turn = 1.0, sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      sum += windowed[i] * turn;
      turn *= step;
      if ((i & 1023) == 1023)
        turn /= std::abs(turn);
    }
    return std::log(std::abs(sum) + 1e-30);
  };
  constexpr int kSteps = 40;
  const double step = spanCents / kSteps;
  int best = -kSteps;
  double bestLevel = -1e300;
  std::vector<double> level(2 * kSteps + 1);
  for (int s = -kSteps; s <= kSteps; ++s) {
    level[static_cast<std::size_t>(s + kSteps)] =
        magnitude(near * std::pow(2.0, s * step / 1200.0));
    if (level[static_cast<std::size_t>(s + kSteps)] > bestLevel) {
      bestLevel = level[static_cast<std::size_t>(s + kSteps)];
      best = s;
    }
  }
  double offset = best * step;
  if (best > -kSteps && best < kSteps) {
    const double a = level[static_cast<std::size_t>(best + kSteps - 1)];
    const double b = level[static_cast<std::size_t>(best + kSteps)];
    const double c = level[static_cast<std::size_t>(best + kSteps + 1)];
    offset += 0.5 * step * (a - c) / (a - 2.0 * b + c);
  }
  return near * std::pow(2.0, offset / 1200.0);
}

} // namespace

// Every key of every model in every temperament at 415, 440 and 442 Hz, with and without the
// stretch. The default instrument's first partials lie up to about 2 cents from equal
// temperament at 440 Hz where the bridge pulls its strings and the voicer spreads its unisons;
// that sound must stay as it is, so a tuning moves each key by its interval from there: the
// strings' first partials (as the synthesis rings them) move within 0.5 cent of the intended
// interval, and the unison's spread, which sets its beating, stays within 0.35 cent of that of
// equal temperament (the bridge's pull on the strings changes a little with their pitch).
TEST(KeyTuning, FirstPartialsOnTargetAndUnisonsBeatAsInEqualTemperament) {
  KeyDesigner designer;
  double worst = 0.0, worstSpread = 0.0;
  for (int m = 0; m < kModelCount; ++m) {
    const auto model = static_cast<ModelKind>(m);
    std::array<FirstPartials, kKeys> equalPartials{};
    const KeyValues equal = tuningOf(model, Temperament::equal, 440.0, Stretch::none);
    for (std::size_t k = 0; k < kKeys; ++k)
      equalPartials[k] = designer.design(model, k, equal[k]);
    for (int t = 0; t < kTemperamentCount; ++t) {
      for (const double pitch : {415.0, 440.0, 442.0}) {
        for (const Stretch stretch : {Stretch::none, Stretch::aural}) {
          const KeyValues target = tuningOf(model, static_cast<Temperament>(t), pitch, stretch);
          for (std::size_t k = 0; k < kKeys; ++k) {
            const FirstPartials p = designer.design(model, k, target[k]);
            const FirstPartials& e = equalPartials[k];
            const double error = cents(p.mean / e.mean) - cents(target[k] / equal[k]);
            const double spread = cents(p.highest / p.lowest) - cents(e.highest / e.lowest);
            worst = std::max(worst, std::abs(error));
            worstSpread = std::max(worstSpread, std::abs(spread));
            ASSERT_LT(std::abs(error), 0.5)
                << scaleDesign(model).name << " " << kTemperamentNames[static_cast<std::size_t>(t)]
                << " at " << pitch << " key " << noteOfKey(k);
            ASSERT_LT(std::abs(spread), 0.35)
                << scaleDesign(model).name << " " << kTemperamentNames[static_cast<std::size_t>(t)]
                << " at " << pitch << " key " << noteOfKey(k);
          }
        }
      }
    }
  }
  std::printf("worst first partial %.4f cents, worst unison spread change %.4f cents\n", worst,
              worstSpread);
}

// Rendered: keys of each model struck softly, their first partial measured in the sound over
// four seconds after the attack, at Werckmeister III on 415 Hz with the aural stretch, moved
// from the same key's sound in equal temperament at 440 Hz by the intended interval.
TEST(KeyTuning, RenderedKeysSoundAtTheirTargets) {
  Soundboard soundboard(embeddedBoards());
  soundboard.prepare(kRate);
  const auto sound = [&](ModelKind model, int note, double frequency) {
    const std::size_t k = keyIndexOf(note);
    auto key = std::make_unique<PianoKey>();
    key->prepare(kRate);
    key->setNote(computeTunedNote(scaleDesign(model), note, frequency));
    key->setBridgeCoupling(soundboard.bridgeCoupling(model, static_cast<int>(k)));
    std::vector<float> levels(PianoChorus::kMaxPartials);
    for (int n = 1; n <= static_cast<int>(levels.size()); ++n)
      levels[static_cast<std::size_t>(n - 1)] =
          static_cast<float>(embeddedBoards()[model].partialLevel(note, n));
    key->setPartialLevels(levels);
    Strike stroke;
    stroke.hammerSpeed = 0.6;
    key->strike(stroke);
    std::vector<float> attack(static_cast<std::size_t>(0.5 * kRate));
    key->render(attack);
    std::vector<float> ringing(static_cast<std::size_t>(4.0 * kRate));
    key->render(ringing);
    return peakNear(ringing, frequency, 8.0);
  };
  for (int m = 0; m < kModelCount; ++m) {
    const auto model = static_cast<ModelKind>(m);
    const KeyValues equal = equalFrequencies();
    const KeyValues target = tuningOf(model, Temperament::werckmeister3, 415.0, Stretch::aural);
    for (const int note : {40, 61, 75, 90}) {
      const std::size_t k = keyIndexOf(note);
      const double moved = cents(sound(model, note, target[k]) / sound(model, note, equal[k]));
      EXPECT_NEAR(moved, cents(target[k] / equal[k]), 0.5)
          << scaleDesign(model).name << " key " << note;
    }
  }
}

// A retuning asked for while keys sound waits: the sounding key rings on as it was and a key
// struck meanwhile takes the old tuning too (strings retuned while they ring can grow without
// bound). Once no key sounds, the next strokes take the new tuning; nothing allocates.
TEST(KeyTuning, RetuningWaitsUntilNoKeySoundsAndReachesTheNextStrokesWithoutAllocating) {
  auto engine = std::make_unique<PianoEngine>(embeddedBoards());
  engine->prepare(kRate);
  std::vector<float> left(256), right(256);
  engine->noteOn(69, 0.5f);
  engine->render(left, right);
  // The mean first partial of a key's strings as they ring now.
  const auto firstPartial = [&](int note) {
    const PianoChorus& chorus = engine->getKey(note).getChorus();
    double sum = 0.0;
    int strings = 0;
    for (std::size_t j = 0; j < chorus.size(); ++j)
      if (chorus.partialOf(j) == 0 && !chorus.isCompanion(j)) {
        sum += chorus.pole(j).imag() / kTwoPi;
        ++strings;
      }
    return sum / std::max(strings, 1);
  };
  const double before = firstPartial(69);
  const KeyValues tuned =
      tuningOf(engine->getModel(), Temperament::quarterCommaMeantone, 415.0, Stretch::none);
  const double untuned60 = engine->getKey(60).getNote().frequency;
  {
    norva::testing::AllocationGuard guard;
    engine->setTuning(tuned);
    engine->render(left, right);
    EXPECT_EQ(firstPartial(69), before) << "a sounding key rings on as it was";
    engine->noteOn(60, 0.5f);
    engine->render(left, right);
    EXPECT_EQ(engine->getKey(60).getNote().frequency, untuned60) << "the tuning waits";
    engine->noteOff(69, 0.5f);
    engine->noteOff(60, 0.5f);
    for (int block = 0; block < 2000 && engine->countSoundingKeys() > 0; ++block)
      engine->render(left, right);
    ASSERT_EQ(engine->countSoundingKeys(), 0);
    engine->render(left, right);
    engine->noteOn(69, 0.5f);
    engine->noteOn(60, 0.5f);
    engine->render(left, right);
    EXPECT_EQ(guard.violations(), 0);
  }
  EXPECT_NEAR(cents(firstPartial(69) / before), cents(415.0 / 440.0), 0.5);
  KeyDesigner designer;
  EXPECT_DOUBLE_EQ(firstPartial(60),
                   designer.design(engine->getModel(), keyIndexOf(60), tuned[keyIndexOf(60)]).mean);
  EXPECT_EQ(engine->getKey(60).getNote().frequency, tuned[keyIndexOf(60)]);
  for (const float sample : left)
    EXPECT_TRUE(std::isfinite(sample));
}
