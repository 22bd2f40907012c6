// The hammer's contact with the strings does not depend on the sample rate: a stroke rendered
// at 44.1 or 48 kHz gives the same level and brightness as at 192 kHz, where even the shortest
// contact of the hardest treble hammer spans dozens of samples.
#include "piano/strings/PianoKey.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

namespace norva::piano {
namespace {

// The first 100 ms of one stroke's bridge force: its level and spectral centroid.
struct Onset {
  double levelDb = 0.0;
  double centroidOctaves = 0.0;
};

Onset strikeOnset(const NoteParameters& note, double rate, double speed, double hardness) {
  PianoKey key;
  key.prepare(rate);
  key.setNote(note);
  Strike stroke;
  stroke.hammerSpeed = speed;
  stroke.voicing.hardness = hardness;
  key.strike(stroke);
  const auto samples = static_cast<std::size_t>(std::lround(0.1 * rate));
  std::vector<float> out(samples, 0.0f);
  for (std::size_t i = 0; i < samples; i += 256)
    key.render({out.data() + i, std::min<std::size_t>(256, samples - i)});

  double energy = 0.0;
  for (const float x : out)
    energy += static_cast<double>(x) * x;
  Onset result;
  result.levelDb = 10.0 * std::log10(energy / static_cast<double>(samples) + 1e-300);

  // Power spectrum, faded out over the last 10 ms so that the cut adds no splash; the centroid
  // is taken up to 22.05 kHz at every rate (no partial is built above 18 kHz).
  const int order = static_cast<int>(std::ceil(std::log2(static_cast<double>(samples)))) + 1;
  const std::size_t size = std::size_t{1} << order;
  std::vector<float> buffer(2 * size, 0.0f);
  const auto fade = static_cast<std::size_t>(0.01 * rate);
  for (std::size_t i = 0; i < samples; ++i) {
    const std::size_t left = samples - 1 - i;
    const double w = left >= fade
                         ? 1.0
                         : 0.5 - 0.5 * std::cos(3.141592653589793 * static_cast<double>(left) /
                                                static_cast<double>(fade));
    buffer[i] = static_cast<float>(w * out[i]);
  }
  juce::dsp::FFT fft(order);
  fft.performFrequencyOnlyForwardTransform(buffer.data(), true);
  double weighted = 0.0, total = 0.0;
  for (std::size_t bin = 1; bin <= size / 2; ++bin) {
    const double f = static_cast<double>(bin) * rate / static_cast<double>(size);
    if (f > 22050.0)
      break;
    const double power = static_cast<double>(buffer[bin]) * buffer[bin];
    weighted += f * power;
    total += power;
  }
  result.centroidOctaves = std::log2(weighted / total);
  return result;
}

// Every key of every model, soft to the hardest blow (velocity 127 reaches about 8 m/s) and the
// softest to the hardest felt of the hardness control (4^-1 .. 4^1): the first 100 ms at 44.1
// and 48 kHz agree with 192 kHz within 0.5 dB and 0.1 octave.
TEST(HammerContact, OnsetDoesNotDependOnTheSampleRate) {
  const double speeds[] = {0.6, 3.0, 8.0};
  const double hardnesses[] = {0.25, 1.0, 4.0};
  std::ostringstream failures;
  int failed = 0;
  double worstLevel = 0.0, worstCentroid = 0.0;
  for (const ModelKind kind : {ModelKind::smallGrand, ModelKind::upright, ModelKind::concertGrand})
    for (int key = 21; key <= 108; ++key) {
      const NoteParameters note = computeNote(scaleDesign(kind), key, 440.0);
      for (const double speed : speeds)
        for (const double hardness : hardnesses) {
          const Onset reference = strikeOnset(note, 192000.0, speed, hardness);
          for (const double rate : {44100.0, 48000.0}) {
            const Onset onset = strikeOnset(note, rate, speed, hardness);
            const double level = onset.levelDb - reference.levelDb;
            const double centroid = onset.centroidOctaves - reference.centroidOctaves;
            worstLevel = std::max(worstLevel, std::abs(level));
            worstCentroid = std::max(worstCentroid, std::abs(centroid));
            if (std::abs(level) <= 0.5 && std::abs(centroid) <= 0.1)
              continue;
            if (++failed <= 20)
              failures << "model " << static_cast<int>(kind) << " key " << key << " speed " << speed
                       << " hardness " << hardness << " at " << rate << " Hz: " << level << " dB, "
                       << centroid << " octave\n";
          }
        }
    }
  EXPECT_EQ(failed, 0) << "largest differences " << worstLevel << " dB, " << worstCentroid
                       << " octave; the first strokes that differ:\n"
                       << failures.str();
}

} // namespace
} // namespace norva::piano
