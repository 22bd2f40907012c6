#include "piano/model/Temperament.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

namespace {

// The published tables, cents above C to three decimals, C C# D D# E F F# G G# A A# B. The
// values are those tabulated by J. Murray Barbour, "Tuning and Temperament" (1951), and by
// the common tuner tables after him; each source below is the temperament's own.
constexpr std::array<PitchClassCents, kTemperamentCount> kPublished = {{
    // Equal temperament.
    {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100},
    // Andreas Werckmeister, "Musicalische Temperatur" (1691), his third ("correct")
    // temperament: C-G, G-D, D-A and B-F# narrowed by a quarter of the Pythagorean comma.
    {0, 90.225, 192.180, 294.135, 390.225, 498.045, 588.270, 696.090, 792.180, 888.270, 996.090,
     1092.180},
    // Johann Philipp Kirnberger, "Die Kunst des reinen Satzes in der Musik" (1771-79) and his
    // letter to Forkel (1779), the third temperament: C-G-D-A-E narrowed by a quarter of the
    // syntonic comma (a pure C-E), F#-C# by the schisma, every other fifth pure.
    {0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.180, 889.735, 996.090,
     1088.269},
    // Francescantonio Vallotti, "Della scienza teorica e pratica della moderna musica" (1779):
    // F-C-G-D-A-E-B narrowed by a sixth of the Pythagorean comma, B-F#-C#-G#-D#-A#-F pure.
    {0, 94.135, 196.090, 298.045, 392.180, 501.955, 592.180, 698.045, 796.090, 894.135, 1000.000,
     1090.225},
    // Thomas Young, "Outlines of experiments and inquiries respecting sound and light",
    // Philosophical Transactions (1800, read 1799), his second temperament: C-G-D-A-E-B-F#
    // narrowed by a sixth of the Pythagorean comma, F#-C#-G#-D#-A#-F-C pure.
    {0, 90.225, 196.090, 294.135, 392.180, 498.045, 588.270, 698.045, 792.180, 894.135, 996.090,
     1090.225},
    // Pietro Aron, "Toscanello in musica" (1523): quarter-comma meantone, every fifth of
    // Eb-Bb-F-C-G-D-A-E-B-F#-C#-G# narrowed by a quarter of the syntonic comma (pure major
    // thirds), the wolf between G# and Eb.
    {0, 76.049, 193.157, 310.265, 386.314, 503.422, 579.471, 696.578, 772.627, 889.735, 1006.843,
     1082.892},
    // Pythagorean tuning (as in Boethius, "De institutione musica"): pure fifths from Eb to G#,
    // the wolf between G# and Eb.
    {0, 113.685, 203.910, 294.135, 407.820, 498.045, 611.730, 701.955, 815.640, 905.865, 996.090,
     1109.775},
    // Just intonation, the 5-limit scale of Ptolemy's syntonic diatonic as Zarlino gave it,
    // "Le istitutioni harmoniche" (1558), its chromatic notes filled in with the common ratios:
    // 1/1 16/15 9/8 6/5 5/4 4/3 45/32 3/2 8/5 5/3 16/9 15/8.
    {0, 111.731, 203.910, 315.641, 386.314, 498.045, 590.224, 701.955, 813.686, 884.359, 996.090,
     1088.269},
}};

double centsOfRatio(double ratio) noexcept {
  return 1200.0 * std::log2(ratio);
}

// A chain of eleven fifths from a starting pitch class, each narrowed by the given cents.
struct FifthChain {
  int start;                       // pitch class of the chain's first note
  std::array<double, 11> narrowed; // cents each fifth is narrower than pure, in chain order
};

PitchClassCents fromChain(const FifthChain& chain) noexcept {
  const double pureFifth = centsOfRatio(1.5);
  PitchClassCents cents{};
  double pitch = 0.0;
  int pitchClass = chain.start;
  cents[static_cast<std::size_t>(pitchClass)] = 0.0;
  for (const double narrowing : chain.narrowed) {
    pitch = std::fmod(pitch + pureFifth - narrowing, 1200.0);
    pitchClass = (pitchClass + 7) % 12;
    cents[static_cast<std::size_t>(pitchClass)] = pitch;
  }
  // Measured from C, within one octave above it.
  const double c = cents[0];
  for (double& value : cents)
    value = std::fmod(value - c + 2400.0, 1200.0);
  return cents;
}

} // namespace

Temperament temperamentOfValue(float value) noexcept {
  return static_cast<Temperament>(
      std::clamp(static_cast<int>(std::nearbyint(value)), 0, kTemperamentCount - 1));
}

const PitchClassCents& publishedCents(Temperament temperament) noexcept {
  return kPublished[static_cast<std::size_t>(temperament)];
}

PitchClassCents derivedCents(Temperament temperament) noexcept {
  // The Pythagorean comma (twelve pure fifths over seven octaves), the syntonic comma (81/80)
  // and the schisma between them.
  const double pythagorean = centsOfRatio(531441.0 / 524288.0);
  const double syntonic = centsOfRatio(81.0 / 80.0);
  const double schisma = pythagorean - syntonic;
  const double p4 = pythagorean / 4.0, p6 = pythagorean / 6.0, s4 = syntonic / 4.0;
  constexpr int c = 0, f = 5, eFlat = 3;
  switch (temperament) {
  case Temperament::werckmeister3: // C-G, G-D, D-A, (A-E, E-B pure), B-F#
    return fromChain({c, {p4, p4, p4, 0, 0, p4, 0, 0, 0, 0, 0}});
  case Temperament::kirnberger3: // C-G-D-A-E, (E-B, B-F# pure), F#-C#
    return fromChain({c, {s4, s4, s4, s4, 0, 0, schisma, 0, 0, 0, 0}});
  case Temperament::vallotti: // F-C-G-D-A-E-B
    return fromChain({f, {p6, p6, p6, p6, p6, p6, 0, 0, 0, 0, 0}});
  case Temperament::young1799: // C-G-D-A-E-B-F#
    return fromChain({c, {p6, p6, p6, p6, p6, p6, 0, 0, 0, 0, 0}});
  case Temperament::quarterCommaMeantone: // Eb to G#
    return fromChain({eFlat, {s4, s4, s4, s4, s4, s4, s4, s4, s4, s4, s4}});
  case Temperament::pythagorean: // Eb to G#
    return fromChain({eFlat, {}});
  case Temperament::just: {
    constexpr std::array<double, 12> ratios = {1.0,     16.0 / 15, 9.0 / 8,   6.0 / 5,
                                               5.0 / 4, 4.0 / 3,   45.0 / 32, 3.0 / 2,
                                               8.0 / 5, 5.0 / 3,   16.0 / 9,  15.0 / 8};
    PitchClassCents cents{};
    for (std::size_t i = 0; i < ratios.size(); ++i)
      cents[i] = centsOfRatio(ratios[i]);
    return cents;
  }
  case Temperament::equal:
  default: {
    PitchClassCents cents{};
    for (std::size_t i = 0; i < cents.size(); ++i)
      cents[i] = 100.0 * static_cast<double>(i);
    return cents;
  }
  }
}

PitchClassCents temperamentOffsets(Temperament temperament, int key) noexcept {
  PitchClassCents offsets{};
  if (temperament == Temperament::equal)
    return offsets; // exactly zero: equal temperament is not shifted by any rounding
  const PitchClassCents& cents = publishedCents(temperament);
  const int tonic = ((key % 12) + 12) % 12;
  for (int p = 0; p < 12; ++p) {
    const int degree = (p - tonic + 12) % 12;
    offsets[static_cast<std::size_t>(p)] =
        cents[static_cast<std::size_t>(degree)] - 100.0 * static_cast<double>(degree);
  }
  constexpr std::size_t a = 9;
  const double atA = offsets[a];
  for (double& offset : offsets)
    offset -= atA;
  return offsets;
}

} // namespace norva::piano
