/*
 * Designs one second-order filter section with the cookbook formulas, each coefficient normalised
 * by a0, and runs it in place over float blocks in transposed direct form II. The two state values
 * carry over from block to block. Designing again replaces only the coefficients, not the state.
 */
#include "piano/body/EqBiquad.h"

#include <cmath>
#include <numbers>

namespace norva::piano {

void EqBiquad::design(int shape, double sampleRate, double frequencyHz, double q,
                      double gainDb) noexcept {
  // These defaults pass the input through unchanged. They stay in place for a non-positive or NaN
  // rate or q, a non-finite frequency or gain, or a shape value outside the cases below.
  double nb0 = 1.0, nb1 = 0.0, nb2 = 0.0, na0 = 1.0, na1 = 0.0, na2 = 0.0;
  if (sampleRate > 0.0 && q > 0.0 && std::isfinite(frequencyHz) && std::isfinite(gainDb)) {
    const double w0 = 2.0 * std::numbers::pi * frequencyHz / sampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    // a is the square root of the linear gain (dB / 40), so 6 dB gives a of about 1.41. Only
    // peaking and the shelves use it.
    const double a = std::pow(10.0, gainDb / 40.0);
    const double rootTwoA = 2.0 * std::sqrt(a) * alpha;
    switch (static_cast<EqShape>(shape)) {
    case EqShape::lowPass:
      nb0 = nb2 = (1.0 - cosW) / 2.0;
      nb1 = 1.0 - cosW;
      na0 = 1.0 + alpha, na1 = -2.0 * cosW, na2 = 1.0 - alpha;
      break;
    case EqShape::highPass:
      nb0 = nb2 = (1.0 + cosW) / 2.0;
      nb1 = -(1.0 + cosW);
      na0 = 1.0 + alpha, na1 = -2.0 * cosW, na2 = 1.0 - alpha;
      break;
    case EqShape::bandPass:
      nb0 = alpha, nb1 = 0.0, nb2 = -alpha;
      na0 = 1.0 + alpha, na1 = -2.0 * cosW, na2 = 1.0 - alpha;
      break;
    case EqShape::notch:
      nb0 = 1.0, nb1 = -2.0 * cosW, nb2 = 1.0;
      na0 = 1.0 + alpha, na1 = -2.0 * cosW, na2 = 1.0 - alpha;
      break;
    case EqShape::peaking:
      nb0 = 1.0 + alpha * a, nb1 = -2.0 * cosW, nb2 = 1.0 - alpha * a;
      na0 = 1.0 + alpha / a, na1 = -2.0 * cosW, na2 = 1.0 - alpha / a;
      break;
    case EqShape::lowShelf:
      nb0 = a * ((a + 1.0) - (a - 1.0) * cosW + rootTwoA);
      nb1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cosW);
      nb2 = a * ((a + 1.0) - (a - 1.0) * cosW - rootTwoA);
      na0 = (a + 1.0) + (a - 1.0) * cosW + rootTwoA;
      na1 = -2.0 * ((a - 1.0) + (a + 1.0) * cosW);
      na2 = (a + 1.0) + (a - 1.0) * cosW - rootTwoA;
      break;
    case EqShape::highShelf:
      nb0 = a * ((a + 1.0) + (a - 1.0) * cosW + rootTwoA);
      nb1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cosW);
      nb2 = a * ((a + 1.0) + (a - 1.0) * cosW - rootTwoA);
      na0 = (a + 1.0) - (a - 1.0) * cosW + rootTwoA;
      na1 = 2.0 * ((a - 1.0) - (a + 1.0) * cosW);
      na2 = (a + 1.0) - (a - 1.0) * cosW - rootTwoA;
      break;
    default:
      break;
    }
  }
  // Dividing by na0 leaves the recurrence with an implicit a0 of 1.
  b0 = static_cast<float>(nb0 / na0);
  b1 = static_cast<float>(nb1 / na0);
  b2 = static_cast<float>(nb2 / na0);
  a1 = static_cast<float>(na1 / na0);
  a2 = static_cast<float>(na2 / na0);
}

void EqBiquad::process(float* samples, int count) noexcept {
  // The loop works on local copies of the state. y takes b0 x plus the first state, then each
  // state takes its feed-forward term minus its feedback on y. A count of 0 or less leaves the
  // state as it was, but settle still runs.
  float z1 = s1, z2 = s2;
  for (int i = 0; i < count; ++i) {
    const float x = samples[i];
    const float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    samples[i] = y;
  }
  s1 = z1;
  s2 = z2;
  settle();
}

} // namespace norva::piano
