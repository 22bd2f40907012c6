// Helpers for the panel tests: the GUI environment, offscreen snapshots kept as PNG files,
// pixel measures, synthetic mouse events, message pumping and a repaint counter.
#pragma once

#include "foundation/JuceCompat.h"
#include "foundation/ui/PluginLookAndFeel.h"
#include "foundation/ui/Theme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace norva::testing {

// Runs every message already posted to the message thread, and those they post in turn.
inline void pumpMessages() {
  for (int i = 0; i < 1000 && foundation::compat::dispatchWaitingMessage(); ++i) {
  }
}

// The folder the panel tests keep their images in, so a person can look at them.
inline juce::File uiOutputFolder() {
  const juce::File folder = juce::File(NORVA_TEST_OUTPUT_DIR).getChildFile("ui");
  folder.createDirectory();
  return folder;
}

// Writes an image into the output folder as `name`.png.
inline void keepImage(const juce::Image& image, const juce::String& name) {
  const auto file = uiOutputFolder().getChildFile(name + ".png");
  file.deleteFile();
  juce::FileOutputStream stream(file);
  ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
  juce::PNGImageFormat png;
  ASSERT_TRUE(png.writeImageToStream(image, stream)) << file.getFullPathName();
}

// A backdrop in the panel colour that carries the family's look and feel and one component
// filling it, as a section frame would show it.
class Stage : public juce::Component {
public:
  Stage(juce::Component& shown, int width, int height) : content(shown) {
    setLookAndFeel(&lookAndFeel);
    addAndMakeVisible(content);
    setBounds(0, 0, width, height);
    content.setBounds(getLocalBounds());
  }
  ~Stage() override {
    removeChildComponent(&content);
    setLookAndFeel(nullptr);
  }
  void paint(juce::Graphics& g) override { g.fillAll(foundation::ui::theme::backgroundPanel); }

  // The stage drawn at a display scale, kept as `name`@`scale`x.png.
  juce::Image snapshot(const juce::String& name, float scale) {
    auto image = createComponentSnapshot(getLocalBounds(), true, scale);
    keepImage(image, name + "@" + juce::String(static_cast<int>(scale)) + "x");
    return image;
  }

private:
  juce::Component& content;
  foundation::ui::PluginLookAndFeel lookAndFeel;
};

// True when two colours differ by at most `tolerance` in each channel.
inline bool near(juce::Colour a, juce::Colour b, int tolerance = 3) {
  return std::abs(a.getRed() - b.getRed()) <= tolerance &&
         std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
         std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
         std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Pixels of an image area that show `colour`.
inline int countPixels(const juce::Image& image, juce::Colour colour,
                       juce::Rectangle<int> area = {}) {
  if (area.isEmpty())
    area = image.getBounds();
  int count = 0;
  for (int y = area.getY(); y < area.getBottom(); ++y)
    for (int x = area.getX(); x < area.getRight(); ++x)
      count += near(image.getPixelAt(x, y), colour) ? 1 : 0;
  return count;
}

// The pixels of `colour`, visited with their coordinates.
inline void forEachPixel(const juce::Image& image, juce::Colour colour,
                         const std::function<void(int, int)>& visit) {
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x)
      if (near(image.getPixelAt(x, y), colour))
        visit(x, y);
}

// A mouse event on `component` at `position` with the given modifiers (buttons included).
inline juce::MouseEvent mouseEvent(juce::Component& component, juce::Point<float> position,
                                   juce::ModifierKeys modifiers, juce::Point<float> downAt,
                                   int clicks = 1, bool dragged = false) {
  const auto now = juce::Time::getCurrentTime();
  return juce::MouseEvent(
      juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
      juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
      juce::MouseInputSource::defaultTiltY, &component, &component, now, downAt, now, clicks,
      dragged);
}

// Counts the repaints a visible component asks for (it replaces the component's cached
// image, so the component is not drawn while counted).
class RepaintCounter : public juce::CachedComponentImage {
public:
  explicit RepaintCounter(int& counter) : count(counter) {}
  void paint(juce::Graphics&) override {}
  bool invalidateAll() override {
    ++count;
    return false;
  }
  bool invalidate(const juce::Rectangle<int>&) override {
    ++count;
    return false;
  }
  void releaseResources() override {}

private:
  int& count;
};

} // namespace norva::testing
