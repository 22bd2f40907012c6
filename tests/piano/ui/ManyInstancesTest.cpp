// Sixteen instances in one process, as a big session has them: four audio threads process
// them at once, each instance with its own parameters, while the message thread opens and
// closes their windows, switches the shared language, loads presets and builds new responses.
// Every output stays finite, every instance plays with its own settings, and nothing shared
// (board data, the mode designers, translation tables, the language setting, the convolvers'
// loaders) is torn. The ThreadSanitizer build (tools/run-thread-sanitized-tests.sh) runs this
// test to find the races a run alone cannot see.
#include "foundation/i18n/Language.h"
#include "piano/plugin/Plugin.h"
#include "piano/processor/PianoProcessor.h"
#include "piano/ui/PianoEditor.h"
#include "tests/foundation/ui/UiTestSupport.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace norva::piano {
namespace {

constexpr int kInstances = 16;
constexpr int kThreads = 4;
constexpr int kBlock = 256;
// Blocks each instance plays: about 1.4 s at 48 kHz.
constexpr int kBlocks = 260;

TEST(ManyInstances, SixteenOnFourThreadsWhileWindowsOpenAndClose) {
  const juce::ScopedJuceInitialiser_GUI gui;
  testing::ScopedConfigFolder config;
  std::vector<std::unique_ptr<PianoProcessor>> instances;
  for (int i = 0; i < kInstances; ++i) {
    instances.emplace_back(dynamic_cast<PianoProcessor*>(createPluginFilter()));
    auto& instance = *instances.back();
    testing::setParameter(instance, paramId::model, static_cast<float>(i % kModelCount));
    testing::setParameter(instance, paramId::volume, -static_cast<float>(i));
    testing::setParameter(instance, paramId::transpose, static_cast<float>(i % 5 - 2));
    const double rate = i % 2 == 0 ? 48000.0 : 44100.0;
    instance.setPlayConfigDetails(0, 2, rate, kBlock);
    instance.prepareToPlay(rate, kBlock);
  }

  std::atomic<int> unusable{0}, finished{0};
  std::vector<float> peaks(kInstances, 0.0f);
  std::vector<std::thread> audio;
  for (int t = 0; t < kThreads; ++t)
    audio.emplace_back([&, t] {
      juce::AudioBuffer<float> buffer(2, kBlock);
      juce::MidiBuffer midi;
      midi.ensureSize(1024);
      for (int block = 0; block < kBlocks; ++block)
        for (int i = t; i < kInstances; i += kThreads) {
          midi.clear();
          if (block % 20 == 0) {
            const int key = 36 + (block / 20 * 7 + i) % 48;
            midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(90)), 0);
            midi.addEvent(juce::MidiMessage::noteOff(1, key), kBlock - 1);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, block % 40 == 0 ? 127 : 0), 0);
          }
          buffer.clear();
          instances[static_cast<std::size_t>(i)]->processBlock(buffer, midi);
          for (int channel = 0; channel < 2; ++channel)
            for (int s = 0; s < kBlock; ++s)
              if (!std::isfinite(buffer.getSample(channel, s)))
                ++unusable;
          auto& peak = peaks[static_cast<std::size_t>(i)];
          peak = std::max(peak, buffer.getMagnitude(0, kBlock));
        }
      ++finished;
    });

  // The message thread, meanwhile: windows, languages, presets and responses.
  int round = 0;
  while (finished.load() < kThreads || round < kInstances) {
    auto& instance = *instances[static_cast<std::size_t>(round % kInstances)];
    {
      auto editor = std::make_unique<ui::PianoEditor>(instance);
      editor->setSize(900, 700);
      if (round % 3 == 0)
        editor->chooseLanguage(round % 2 == 0 ? foundation::i18n::Language::german
                                              : foundation::i18n::Language::english);
      norva::testing::pumpMessages();
    }
    if (round % 4 == 1) {
      auto& presets = instance.getPresetManager();
      EXPECT_TRUE(presets.load(round % static_cast<int>(presets.getPresets().size())));
      // The preset moved this instance's own settings; they are put back.
      testing::setParameter(instance, paramId::volume, -static_cast<float>(round % kInstances));
      testing::setParameter(instance, paramId::model,
                            static_cast<float>((round % kInstances) % kModelCount));
      testing::setParameter(instance, paramId::transpose,
                            static_cast<float>((round % kInstances) % 5 - 2));
    }
    instance.timerCallback();
    ++round;
  }
  for (auto& thread : audio)
    thread.join();
  juce::LocalisedStrings::setCurrentMappings(nullptr);

  EXPECT_EQ(unusable.load(), 0);
  for (int i = 0; i < kInstances; ++i) {
    SCOPED_TRACE("instance " + std::to_string(i));
    const auto& instance = *instances[static_cast<std::size_t>(i)];
    EXPECT_GT(peaks[static_cast<std::size_t>(i)], 1.0e-4f);
    EXPECT_EQ(instance.getSettings().output.volumeDb, -static_cast<float>(i));
    EXPECT_EQ(instance.getSettings().model, static_cast<ModelKind>(i % kModelCount));
  }
}

} // namespace
} // namespace norva::piano
