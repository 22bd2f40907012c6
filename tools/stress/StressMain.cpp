// norva-corvel-stress: every model through a storm of random playing and parameters at their
// extremes, then let ring out; prints each model's figures (docs/reliability.md).
//
//   norva-corvel-stress [--seconds N] [--seed S] [--model 0|1|2]  (0 small grand, 1 upright, 2
//   concert grand)
#include "piano/model/ModelRegistry.h"
#include "tools/stress/StressRun.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Runs the storm on each model in registry order, or on the one given by --model, and prints one
// table row per model. It exits 0 when every model run was stable, 1 when any was not, and 2 on an
// unknown option.
int main(int argc, char** argv) {
  using namespace norva::piano;
  const juce::ScopedJuceInitialiser_GUI framework;
  stress::StressSettings settings;
  settings.seconds = 3600.0;
  int onlyModel = -1;
  // Options are read as name-value pairs, so a last option with no value after it is silently
  // ignored. A value that is not a number reads as 0 through atof, strtoul or atoi.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--seconds")
      settings.seconds = std::atof(argv[i + 1]);
    else if (option == "--seed")
      settings.seed = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (option == "--model")
      onlyModel = std::atoi(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--seed S] [--model 0|1|2]\n", argv[0]);
      return 2;
    }
  }
  bool stable = true;
  std::printf("model            played s  peak before output dBFS  peak out dBFS  unusable  "
              "ring-out s  still sounding  wall s\n");
  for (const ModelEntry& entry : kModels) {
    // The comparison is with the integer value of the model kind. A --model number that matches no
    // kind runs nothing and still exits 0.
    if (onlyModel >= 0 && static_cast<int>(entry.kind) != onlyModel)
      continue;
    settings.model = entry.kind;
    const auto start = std::chrono::steady_clock::now();
    const auto figures = stress::runStress(settings);
    // Wall time covers the whole run, including creating and preparing the processor and the
    // ring-out, not just the storm.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-16s %9.0f  %23.1f  %13.1f  %8lld  %10.2f  %14d  %6.0f\n", entry.design.name,
                figures.playedSeconds, static_cast<double>(figures.peakBeforeOutputDb),
                static_cast<double>(figures.peakOutputDb),
                static_cast<long long>(figures.unusableSamples), figures.ringOutSeconds,
                figures.keysStillSounding, wall);
    // Each model can take an hour of storm, so each row is flushed as soon as that model is done.
    std::fflush(stdout);
    // A model counts as stable when the level before the output stage stayed under +12 dBFS, no
    // sample was NaN, infinite or subnormal, and the ring-out ended within its limit (anything but
    // -1).
    stable = stable && figures.peakBeforeOutputDb < 12.0f && figures.unusableSamples == 0 &&
             figures.ringOutSeconds >= 0.0;
  }
  return stable ? 0 : 1;
}
