// The instrument view painted into an image, as the window repaints it: a full repaint with
// the lid open and all 88 keys glowing (the inside layer already cached), and the first paint
// after a change of size, which renders the inside layer anew. Activity comes from a real
// engine with all 88 keys struck and the pedal down. The first argument is the model (0 small
// grand, 1 upright, 2 concert grand) at the size the piano panel gives the view, the second
// (repaint only) the display scale.
//
//   build/bench/bench_instrument_view --benchmark_counters_tabular=true

#include "piano/processor/PianoProcessor.h"
#include "piano/ui/InstrumentView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

// A processor of one model with every key struck and the pedal down, and its view.
struct Rig {
  explicit Rig(int model) {
    auto& parameters = processor.getParameterState();
    for (auto [id, value] : {std::pair{"model", static_cast<float>(model)}, {"lid", 2.0f}}) {
      auto* parameter = parameters.getParameter(id);
      parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
    processor.setPlayConfigDetails(0, 2, kRate, kBlock);
    processor.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
    for (int note = 21; note <= 108; ++note)
      midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(90)), 1);
    for (int b = 0; b < 12; ++b) {
      processor.processBlock(buffer, midi);
      midi.clear();
    }
    view = std::make_unique<norva::piano::ui::InstrumentView>(processor);
    view->setBounds(0, 0, width, model == 1 ? 360 : 410);
    view->refresh(true);
  }

  // Keys whose strings glow.
  int glowingKeys() const {
    int count = 0;
    for (int note = 21; note <= 108; ++note)
      count += view->getStringGlow(note) > 0.03f ? 1 : 0;
    return count;
  }

  juce::ScopedJuceInitialiser_GUI gui;
  norva::piano::PianoProcessor processor;
  std::unique_ptr<norva::piano::ui::InstrumentView> view;
  int width = 812;
};

void InstrumentViewRepaint(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  const auto scale = static_cast<float>(state.range(1));
  juce::Image image(juce::Image::ARGB, rig.view->getWidth() * static_cast<int>(scale),
                    rig.view->getHeight() * static_cast<int>(scale), true);
  const auto paint = [&] {
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(scale));
    rig.view->paint(g);
  };
  paint(); // renders the inside layer once
  for (auto _ : state) {
    paint();
    benchmark::ClobberMemory();
  }
  state.counters["glowingKeys"] = rig.glowingKeys();
}

void InstrumentViewNewSize(benchmark::State& state) {
  Rig rig(static_cast<int>(state.range(0)));
  const int height = rig.view->getHeight();
  int width = 812;
  for (auto _ : state) {
    width = width == 812 ? 813 : 812; // every size change drops the inside layer
    rig.view->setSize(width, height);
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    rig.view->paint(g);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(InstrumentViewRepaint)->ArgsProduct({{0, 1, 2}, {1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(InstrumentViewNewSize)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
