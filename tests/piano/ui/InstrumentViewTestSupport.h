// Helpers for the instrument view's tests: a processor with a view of its model, real engine
// activity from rendered blocks, and snapshots kept in build/test-output/piano-ui.
#pragma once

#include "piano/ui/InstrumentView.h"
#include "tests/foundation/ui/UiTestSupport.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace norva::piano::testing {

// The folder the view's snapshots are kept in, for a person to look at.
inline juce::File pianoUiOutputFolder() {
  const auto folder = juce::File(NORVA_TEST_OUTPUT_DIR).getChildFile("piano-ui");
  folder.createDirectory();
  return folder;
}

// Writes an image into the folder as `name`.png.
inline void keepPianoImage(const juce::Image& image, const juce::String& name) {
  const auto file = pianoUiOutputFolder().getChildFile(name + ".png");
  file.deleteFile();
  juce::FileOutputStream stream(file);
  ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
  juce::PNGImageFormat png;
  ASSERT_TRUE(png.writeImageToStream(image, stream)) << file.getFullPathName();
}

// The size the piano panel gives the view: 812 wide, 410 high for the grands, 360 for the
// upright.
inline juce::Rectangle<int> panelBounds(int model) {
  return {0, 0, 812, model == 1 ? 360 : 410};
}

// A prepared processor of one model and a view of it at the panel's size.
class ViewRig {
public:
  explicit ViewRig(int model, int lid = 2) {
    setParameter(processor, "model", static_cast<float>(model));
    setParameter(processor, "lid", static_cast<float>(lid));
    processor.prepareToPlay(48000.0, 256);
    view = std::make_unique<ui::InstrumentView>(processor);
    view->setBounds(panelBounds(model));
  }
  ~ViewRig() {
    view.reset();
    processor.releaseResources();
  }

  // Renders `blocks` blocks of 256 samples with `midi` at the start of the first.
  void render(int blocks, const juce::MidiBuffer& midi = {}) {
    juce::AudioBuffer<float> buffer(2, 256);
    for (int b = 0; b < blocks; ++b) {
      buffer.clear();
      juce::MidiBuffer events = b == 0 ? midi : juce::MidiBuffer();
      processor.processBlock(buffer, events);
    }
  }

  // Runs `count` activity ticks of the view.
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i)
      view->refresh(false);
  }

  // The view drawn offscreen at a display scale, kept as `name`.png.
  juce::Image snapshot(const juce::String& name, float scale = 1.0f) {
    auto image = view->createComponentSnapshot(view->getLocalBounds(), true, scale);
    keepPianoImage(image, name);
    return image;
  }

  juce::ScopedJuceInitialiser_GUI gui;
  ScopedConfigFolder config;
  PianoProcessor processor;
  std::unique_ptr<ui::InstrumentView> view;
};

} // namespace norva::piano::testing
