// Prints the aural stretch of every model's keys, in cents from equal temperament at 440 Hz,
// as comma-separated values (note, one column per model), and with --plot FILE.png draws it:
// the figure of docs/tuning.md.
#include "piano/model/ModelKind.h"
#include "piano/model/PianoModel.h"
#include "piano/model/Tuning.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

using namespace norva::piano;

// The plot: keys along, cents up, one line per model, on a white ground.
bool plot(const std::array<KeyValues, kModelCount>& stretch, const juce::File& file) {
  // The margins leave a plot area of 820 × 400 pixels. Stretch values outside ±60 cents map beyond
  // that area.
  constexpr int kWidth = 900, kHeight = 480, kLeft = 60, kRight = 20, kTop = 30, kBottom = 50;
  constexpr double kLow = -60.0, kHigh = 60.0;
  juce::Image image(juce::Image::RGB, kWidth, kHeight, true);
  juce::Graphics g(image);
  g.fillAll(juce::Colours::white);
  // Key indexes 0 to kKeys-1 are spread evenly over the plot width, from x = 60 for the first key
  // to x = 880 for the last.
  const auto x = [&](std::size_t k) {
    return kLeft +
           static_cast<float>(k) * (kWidth - kLeft - kRight) / static_cast<float>(kKeys - 1);
  };
  // Screen y grows downward, so +60 cents maps to 30, 0 cents to 230, and -60 cents to 430.
  const auto y = [&](double cents) {
    return kTop + static_cast<float>((kHigh - cents) / (kHigh - kLow)) * (kHeight - kTop - kBottom);
  };
  g.setFont(13.0f);
  for (double c = kLow; c <= kHigh; c += 10.0) {
    g.setColour(c == 0.0 ? juce::Colours::grey : juce::Colours::lightgrey);
    g.drawHorizontalLine(static_cast<int>(y(c)), static_cast<float>(kLeft),
                         static_cast<float>(kWidth - kRight));
    g.setColour(juce::Colours::black);
    g.drawText(juce::String(static_cast<int>(c)), 0, static_cast<int>(y(c)) - 8, kLeft - 8, 16,
               juce::Justification::centredRight);
  }
  // A vertical line marks each C from MIDI note 24 to 108, placed by its key index (note -
  // kLowestNote). The label uses octave note/12 - 1, so note 60 reads C4.
  for (int note = 24; note <= 108; note += 12) {
    const float at = x(static_cast<std::size_t>(note - kLowestNote));
    g.setColour(juce::Colours::lightgrey);
    g.drawVerticalLine(static_cast<int>(at), static_cast<float>(kTop),
                       static_cast<float>(kHeight - kBottom));
    g.setColour(juce::Colours::black);
    g.drawText("C" + juce::String(note / 12 - 1), static_cast<int>(at) - 20, kHeight - kBottom + 4,
               40, 16, juce::Justification::centred);
  }
  g.drawText("cents from equal temperament (aural stretch, A4 = 440 Hz)", kLeft, 4, 600, 20,
             juce::Justification::left);
  const std::array<juce::Colour, kModelCount> colours = {
      juce::Colour(0xff1f77b4), juce::Colour(0xffd62728), juce::Colour(0xff2ca02c)};
  for (int m = 0; m < kModelCount; ++m) {
    juce::Path line;
    for (std::size_t k = 0; k < kKeys; ++k) {
      const auto cents = static_cast<double>(stretch[static_cast<std::size_t>(m)][k]);
      if (k == 0)
        line.startNewSubPath(x(k), y(cents));
      else
        line.lineTo(x(k), y(cents));
    }
    g.setColour(colours[static_cast<std::size_t>(m)]);
    g.strokePath(line, juce::PathStrokeType(2.0f));
    // The legend names are stacked 18 pixels apart, in each line's colour, which is still the
    // current colour.
    g.drawText(scaleDesign(static_cast<ModelKind>(m)).name, kLeft + 10, kTop + 10 + 18 * m, 200, 16,
               juce::Justification::left);
  }
  juce::PNGImageFormat png;
  // A JUCE FileOutputStream appends to an existing file, so the old file is deleted first to stop
  // the new PNG being written after stale bytes.
  file.deleteFile();
  juce::FileOutputStream out(file);
  // Returns false if the file could not be opened or the PNG could not be written to it.
  return out.openedOk() && png.writeImageToStream(image, out);
}

} // namespace

int main(int argc, char** argv) {
  // Each model's stretch is computed once and used for both the CSV and the plot.
  std::array<KeyValues, kModelCount> stretch{};
  for (int m = 0; m < kModelCount; ++m)
    stretch[static_cast<std::size_t>(m)] =
        auralStretch(scaleDesign(static_cast<ModelKind>(m)), 1.0, 440.0);
  std::printf("note");
  for (int m = 0; m < kModelCount; ++m)
    std::printf(",%s", scaleDesign(static_cast<ModelKind>(m)).name);
  std::printf("\n");
  // Each row is the key's note number followed by one two-decimal cents value per model, in the
  // same order as the header.
  for (std::size_t k = 0; k < kKeys; ++k) {
    std::printf("%d", noteOfKey(k));
    for (int m = 0; m < kModelCount; ++m)
      std::printf(",%.2f", stretch[static_cast<std::size_t>(m)][k]);
    std::printf("\n");
  }
  // The plot is drawn only when the arguments are exactly --plot and a file name; any other
  // arguments are ignored and only the CSV is printed. JUCE is initialised just for plotting,
  // since the CSV does not use it.
  if (argc == 3 && std::string(argv[1]) == "--plot") {
    const juce::ScopedJuceInitialiser_GUI gui;
    // A relative name is resolved against the current working directory.
    if (!plot(stretch, juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]))) {
      std::fprintf(stderr, "cannot write the plot to %s\n", argv[2]);
      return 1;
    }
  }
  return 0;
}
