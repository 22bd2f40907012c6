// norva-corvel-soak: hours of generated music (phrases, chords, pedalling, voicing moves and
// model changes) through the piano processor as fast as it runs. Prints, for every stretch of
// music, the memory the process holds, the CPU time per block (mean and worst), the peak
// level and the stuck notes (keys still sounding 30 s after everything was let go, checked
// at the end of each stretch), then a summary (docs/reliability.md).
//
//   norva-corvel-soak [--hours H] [--stretch-minutes M] [--seed S]
#include "piano/processor/PianoProcessor.h"
#include "tools/stress/PlayingGenerator.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
// After each stretch everything is let go; a key still sounding this long after is stuck.
constexpr double kRingOutSeconds = 30.0;

// The resident memory of the process, MB.
double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / 1.0e6;
}

struct StretchFigures {
  double residentMb = 0, meanMicros = 0, worstMicros = 0, peakDb = -200;
  int stuck = 0;
  long long unusable = 0;
};

} // namespace

int main(int argc, char** argv) {
  using namespace norva::piano;
  const juce::ScopedJuceInitialiser_GUI framework;
  double hours = 8.0, stretchMinutes = 1.0;
  std::uint32_t seed = 7;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--hours")
      hours = std::atof(argv[i + 1]);
    else if (option == "--stretch-minutes")
      stretchMinutes = std::atof(argv[i + 1]);
    else if (option == "--seed")
      seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    else {
      std::fprintf(stderr, "usage: %s [--hours H] [--stretch-minutes M] [--seed S]\n", argv[0]);
      return 2;
    }
  }

  PianoProcessor processor;
  processor.setPlayConfigDetails(0, 2, kRate, kBlock);
  processor.prepareToPlay(kRate, kBlock);
  stress::PlayingGenerator generator(stress::Character::music, seed, kRate);
  juce::AudioBuffer<float> buffer(2, kBlock);
  juce::MidiBuffer midi;
  midi.ensureSize(16384);

  const auto stretchBlocks = static_cast<long long>(stretchMinutes * 60.0 * kRate / kBlock);
  const auto stretches = static_cast<int>(std::ceil(hours * 60.0 / stretchMinutes));
  const auto ringBlocks = static_cast<long long>(kRingOutSeconds * kRate / kBlock);
  const auto timerBlocks = static_cast<long long>(kRate / kBlock); // once a second of audio
  std::vector<StretchFigures> figures;
  std::printf("stretch  minutes  resident MB  mean us/block  worst us/block  peak dBFS  stuck  "
              "unusable\n");
  long long blocks = 0;
  for (int s = 0; s < stretches; ++s) {
    StretchFigures current;
    double sum = 0;
    float peak = 0;
    const auto play = [&](bool release) {
      midi.clear();
      if (release)
        generator.releaseEverything(midi);
      else
        generator.next(processor, midi, kBlock);
      buffer.clear();
      const auto start = std::chrono::steady_clock::now();
      processor.processBlock(buffer, midi);
      const double micros =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
              .count();
      sum += micros;
      current.worstMicros = std::max(current.worstMicros, micros);
      peak = std::max(peak, buffer.getMagnitude(0, kBlock));
      for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < kBlock; ++i) {
          const int kind = std::fpclassify(buffer.getSample(channel, i));
          current.unusable += kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL;
        }
      if (++blocks % timerBlocks == 0)
        processor.timerCallback();
    };
    for (long long b = 0; b < stretchBlocks; ++b)
      play(false);
    play(true);
    // Everything let go: every key must fall silent within the ring-out.
    for (long long b = 1; b < ringBlocks && processor.getEngine().countSoundingKeys() > 0; ++b) {
      midi.clear();
      buffer.clear();
      processor.processBlock(buffer, midi);
    }
    current.stuck = processor.getEngine().countSoundingKeys();
    current.meanMicros = sum / static_cast<double>(stretchBlocks + 1);
    current.peakDb = peak > 0 ? 20.0 * std::log10(peak) : -200.0;
    current.residentMb = residentMegabytes();
    figures.push_back(current);
    std::printf("%7d  %7.1f  %11.1f  %13.1f  %14.0f  %9.1f  %5d  %8lld\n", s + 1,
                (s + 1) * stretchMinutes, current.residentMb, current.meanMicros,
                current.worstMicros, current.peakDb, current.stuck, current.unusable);
    std::fflush(stdout);
  }

  // The summary: memory after the first stretch, the CPU of the first and last tenth.
  const std::size_t tenth = std::max<std::size_t>(1, figures.size() / 10);
  double first = 0, last = 0, peak = -200, grown = 0;
  int stuck = 0;
  long long unusable = 0;
  for (std::size_t i = 0; i < figures.size(); ++i) {
    if (i < tenth)
      first += figures[i].meanMicros / static_cast<double>(tenth);
    if (i >= figures.size() - tenth)
      last += figures[i].meanMicros / static_cast<double>(tenth);
    peak = std::max(peak, figures[i].peakDb);
    stuck += figures[i].stuck;
    unusable += figures[i].unusable;
    grown = std::max(grown, figures[i].residentMb - figures.front().residentMb);
  }
  std::printf("summary: %.2f h of music; memory grew %.1f MB after the first stretch; mean CPU "
              "per block %.1f us in the first tenth, %.1f us in the last (%.2fx); peak %.1f dBFS; "
              "%d stuck notes; %lld unusable samples\n",
              static_cast<double>(figures.size()) * stretchMinutes / 60.0, grown, first, last,
              first > 0 ? last / first : 0.0, peak, stuck, unusable);
  return stuck == 0 && unusable == 0 ? 0 : 1;
}
