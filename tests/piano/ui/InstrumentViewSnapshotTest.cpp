// The instrument as a person sees it: the three models with the lid closed, half open and
// open, and with a chord struck and the pedal down, drawn offscreen at display scales 1 and 2
// from a real engine's activity. The images stay in build/test-output/piano-ui.
#include "piano/ui/InstrumentMaterials.h"
#include "tests/piano/ui/InstrumentViewTestSupport.h"

#include <gtest/gtest.h>

namespace norva::piano {
namespace {

using norva::testing::countPixels;

const char* const modelNames[3] = {"small-grand", "upright", "concert-grand"};
const char* const lidNames[3] = {"closed", "half-open", "open"};

struct Picture {
  int model;
  int lid;
  float scale;
};

class InstrumentViewPicture : public ::testing::TestWithParam<Picture> {};

// Pixels whose colour is close to the soundboard's spruce (the inside is visible).
int spruceLike(const juce::Image& image) {
  int count = 0;
  for (int y = 0; y < image.getHeight(); y += 2)
    for (int x = 0; x < image.getWidth(); x += 2) {
      const auto c = image.getPixelAt(x, y);
      count += c.getRed() > 90 && c.getRed() > c.getGreen() + 20 && c.getGreen() > c.getBlue() + 20
                   ? 1
                   : 0;
    }
  return count;
}

TEST_P(InstrumentViewPicture, ShowsTheInsideOnlyAsTheLidOpens) {
  const auto [model, lid, scale] = GetParam();
  testing::ViewRig rig(model, lid);
  const auto name = juce::String(modelNames[model]) + "-lid-" + lidNames[lid] + "@" +
                    juce::String(static_cast<int>(scale)) + "x";
  const auto image = rig.snapshot(name, scale);
  ASSERT_EQ(image.getWidth(), juce::roundToInt(812 * scale));

  // Closed, the case hides the soundboard; open, the board fills a good part of the picture.
  const int board = spruceLike(image);
  const int total = image.getWidth() * image.getHeight() / 4;
  if (lid == 0) {
    EXPECT_LT(board, total / 100) << name;
  } else if (lid == 2) {
    EXPECT_GT(board, total / 8) << name;
  }
  // The legend shows only beyond half open.
  const auto legendArea =
      juce::Rectangle<int>(juce::roundToInt(500 * scale), 0, juce::roundToInt(304 * scale),
                           juce::roundToInt(30 * scale));
  const int legendDots = countPixels(image, ui::material::resonating, legendArea);
  if (lid == 2)
    EXPECT_GT(legendDots, 10) << name;
  else
    EXPECT_EQ(legendDots, 0) << name;
}

std::vector<Picture> allPictures() {
  std::vector<Picture> pictures;
  for (int model = 0; model < 3; ++model)
    for (int lid = 0; lid < 3; ++lid)
      for (float scale : {1.0f, 2.0f})
        pictures.push_back({model, lid, scale});
  return pictures;
}

std::string identifier(const char* text) {
  return juce::String(text).replace("-", "_").toStdString();
}

std::string pictureName(const ::testing::TestParamInfo<Picture>& picture) {
  return identifier(modelNames[picture.param.model]) + "_" +
         identifier(lidNames[picture.param.lid]) + "_x" +
         std::to_string(static_cast<int>(picture.param.scale));
}

INSTANTIATE_TEST_SUITE_P(ModelsLidsScales, InstrumentViewPicture,
                         ::testing::ValuesIn(allPictures()), pictureName);

struct Chord {
  int model;
  float scale;
};

class InstrumentViewChord : public ::testing::TestWithParam<Chord> {};

TEST_P(InstrumentViewChord, LightsTheStruckStringsTheirKeysAndTheBoard) {
  const auto [model, scale] = GetParam();
  testing::ViewRig rig(model, 2);
  juce::MidiBuffer midi;
  midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 0);
  for (int note : {48, 60, 64, 67})
    midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 1);
  rig.render(19, midi); // 0.1 s of sound: five publications of the activity
  rig.tick();

  const auto name = juce::String(modelNames[model]) + "-chord-pedal@" +
                    juce::String(static_cast<int>(scale)) + "x";
  const auto image = rig.snapshot(name, scale);

  for (int note : {48, 60, 64, 67})
    EXPECT_GT(rig.view->getStringGlow(note), 0.5f) << note;
  EXPECT_LT(rig.view->getStringGlow(84), 0.2f);
  // The struck colour lights strings on the board and bars in the felt strip.
  EXPECT_GT(countPixels(image, ui::material::struck), 40 * scale * scale) << name;
  // Held keys are tinted towards the pressed colour.
  const auto key = rig.view->getKeyBounds(60);
  const auto keyPixel = image.getPixelAt(juce::roundToInt(key.getCentreX() * scale),
                                         juce::roundToInt((key.getBottom() - 12.0f) * scale));
  EXPECT_GT(keyPixel.getRed(), keyPixel.getBlue() + 40) << name;
}

std::string chordName(const ::testing::TestParamInfo<Chord>& chord) {
  return identifier(modelNames[chord.param.model]) + "_x" +
         std::to_string(static_cast<int>(chord.param.scale));
}

INSTANTIATE_TEST_SUITE_P(ModelsScales, InstrumentViewChord,
                         ::testing::Values(Chord{0, 1.0f}, Chord{0, 2.0f}, Chord{1, 1.0f},
                                           Chord{1, 2.0f}, Chord{2, 1.0f}, Chord{2, 2.0f}),
                         chordName);

} // namespace
} // namespace norva::piano
