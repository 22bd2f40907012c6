// Golden renders: short phrases of every model played through the processor and compared
// with stored fixtures. A fixture holds a hash of the samples (per CPU code path, since the
// fused multiply-add clones round differently from the baseline) and the level of every
// 50 ms window, so that a failure tells where and by how much the sound moved.
//
// NORVA_REWRITE_GOLDEN=1 rewrites the fixtures in the source tree; a commit that rewrites
// them says why the sound changed. NORVA_GOLDEN_DUMP=<folder> also writes every phrase as a
// 32-bit float WAV file there, to measure how far two builds differ
// (tools/bench/render-difference.py).
#include "foundation/JuceCompat.h"
#include "piano/model/ModelRegistry.h"
#include "piano/processor/PianoParameters.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace norva::piano {
namespace {

using testing::setParameter;

constexpr double kRate = 48000.0;
constexpr int kBlock = 512; // a common host block: two engine sections
constexpr double kWindowSeconds = 0.05;
constexpr double kLevelFloorDb = -160.0;       // level written for a silent window
constexpr double kOtherPathToleranceDb = 0.05; // levels on a code path without its own hash

// One timed action of a phrase: a MIDI message, or a parameter move between blocks.
struct Step {
  double seconds;
  std::function<void(PianoProcessor&, juce::MidiBuffer&, int position)> act;
};

Step note(double seconds, int key, int velocity) {
  return {seconds, [=](PianoProcessor&, juce::MidiBuffer& midi, int position) {
            midi.addEvent(juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(velocity)),
                          position);
          }};
}

Step release(double seconds, int key) {
  return {seconds, [=](PianoProcessor&, juce::MidiBuffer& midi, int position) {
            midi.addEvent(juce::MidiMessage::noteOff(1, key), position);
          }};
}

Step pedal(double seconds, int controller, int amount) {
  return {seconds, [=](PianoProcessor&, juce::MidiBuffer& midi, int position) {
            midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, amount), position);
          }};
}

Step move(double seconds, const char* id, float plain) {
  return {seconds, [=](PianoProcessor& processor, juce::MidiBuffer&, int) {
            setParameter(processor, id, plain);
          }};
}

struct Phrase {
  const char* name;
  double seconds;
  std::vector<Step> steps;
};

std::vector<Phrase> phrases() {
  std::vector<Phrase> list;

  Phrase chord{"chord-pedal", 1.6, {pedal(0.0, 64, 127)}};
  for (const int key : {36, 48, 55, 60, 64, 67, 72})
    chord.steps.push_back(note(0.05, key, 96));
  for (const int key : {36, 48, 55, 60, 64, 67, 72})
    chord.steps.push_back(release(0.5, key));
  chord.steps.push_back(pedal(1.1, 64, 0));
  list.push_back(chord);

  Phrase soft{"soft-pedal", 1.5, {pedal(0.0, 67, 127)}};
  const int melody[] = {60, 62, 64, 65, 67, 69};
  for (int i = 0; i < 6; ++i) {
    soft.steps.push_back(note(0.02 + 0.15 * i, melody[i], 40 + 8 * i));
    soft.steps.push_back(release(0.16 + 0.15 * i, melody[i]));
  }
  soft.steps.push_back(pedal(0.95, 67, 0));
  soft.steps.push_back(note(1.0, 72, 80));
  list.push_back(soft);

  Phrase repeated{"repetitions", 1.2, {}};
  for (int i = 0; i < 14; ++i) {
    repeated.steps.push_back(note(0.01 + 0.06 * i, 76, 70 + 4 * (i % 5)));
    repeated.steps.push_back(release(0.05 + 0.06 * i, 76));
  }
  list.push_back(repeated);

  Phrase glissando{"glissando", 1.3, {}};
  const int whiteSteps[] = {0, 2, 4, 5, 7, 9, 11};
  for (int i = 0; i < 22; ++i) {
    const int key = 48 + 12 * (i / 7) + whiteSteps[i % 7];
    glissando.steps.push_back(note(0.01 + 0.025 * i, key, 85));
    glissando.steps.push_back(release(0.06 + 0.025 * i, key));
  }
  list.push_back(glissando);

  Phrase voicing{"voicing-move", 1.5, {note(0.01, 45, 90), note(0.01, 57, 90)}};
  voicing.steps.push_back(move(0.3, paramId::hardness, 0.8f));
  voicing.steps.push_back(note(0.35, 69, 100));
  voicing.steps.push_back(move(0.6, paramId::sustain, 1.6f));
  voicing.steps.push_back(move(0.7, paramId::inharmonicity, 1.5f));
  voicing.steps.push_back(note(0.75, 81, 100));
  voicing.steps.push_back(move(1.0, paramId::trebleDamping, 1.5f));
  voicing.steps.push_back(move(1.05, paramId::unison, 4.0f));
  voicing.steps.push_back(note(1.1, 64, 70));
  list.push_back(voicing);
  return list;
}

// Renders a phrase through a fresh processor in host blocks of kBlock samples.
juce::AudioBuffer<float> render(int model, const Phrase& phrase) {
  PianoProcessor processor;
  setParameter(processor, paramId::model, static_cast<float>(model));
  processor.setPlayConfigDetails(0, 2, kRate, kBlock);
  processor.prepareToPlay(kRate, kBlock);
  EXPECT_TRUE(processor.getBody().responsesReady());

  const int total = static_cast<int>(std::lround(phrase.seconds * kRate));
  return testing::renderInBlocks(
      processor, total, kBlock, [&](juce::MidiBuffer& midi, int start, int length) {
        for (const auto& step : phrase.steps) {
          const auto at = static_cast<int>(std::lround(step.seconds * kRate));
          if (at >= start && at < start + length)
            step.act(processor, midi, at - start);
        }
      });
}

// The CPU code path the hot kernels run on (they carry an AVX2 + FMA clone).
std::string codePath() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? "x86-64-v3"
                                                                         : "x86-64-v2";
#else
  return "generic";
#endif
}

// 64-bit FNV-1a over the bytes of both channels.
std::string hashOf(const juce::AudioBuffer<float>& audio) {
  std::uint64_t hash = 14695981039346656037ull; // FNV offset basis
  for (int channel = 0; channel < audio.getNumChannels(); ++channel) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(audio.getReadPointer(channel));
    const auto count = sizeof(float) * static_cast<std::size_t>(audio.getNumSamples());
    for (std::size_t i = 0; i < count; ++i) {
      hash ^= bytes[i];
      hash *= 1099511628211ull; // FNV prime
    }
  }
  std::ostringstream text;
  text << std::hex << hash;
  return text.str();
}

// RMS level in dB of every window of one channel.
std::vector<double> levelsOf(const juce::AudioBuffer<float>& audio, int channel) {
  const int window = static_cast<int>(kWindowSeconds * kRate);
  std::vector<double> levels;
  for (int start = 0; start + window <= audio.getNumSamples(); start += window) {
    const float rms = audio.getRMSLevel(channel, start, window);
    levels.push_back(rms > 0.0f ? std::max(kLevelFloorDb, 20.0 * std::log10(rms)) : kLevelFloorDb);
  }
  return levels;
}

struct Fixture {
  std::map<std::string, std::string> hashes; // code path -> hash
  std::vector<double> left, right;
};

juce::File fixtureFile(int model, const Phrase& phrase) {
  return norva::testing::repositoryRoot()
      .getChildFile("tests/piano/processor/golden")
      .getChildFile(juce::String(model) + "-" + phrase.name + ".txt");
}

Fixture readFixture(const juce::File& file) {
  Fixture fixture;
  juce::StringArray lines;
  file.readLines(lines);
  for (const auto& line : lines) {
    std::istringstream words(line.toStdString());
    std::string key;
    words >> key;
    if (key == "hash") {
      std::string path, hash;
      words >> path >> hash;
      fixture.hashes[path] = hash;
    } else if (key == "left" || key == "right") {
      auto& levels = key == "left" ? fixture.left : fixture.right;
      for (double level; words >> level;)
        levels.push_back(level);
    }
  }
  return fixture;
}

void writeFixture(const juce::File& file, int model, const Phrase& phrase, const Fixture& fixture) {
  std::ostringstream text;
  text << "# model " << model << ", phrase " << phrase.name << ", " << kRate << " Hz, blocks of "
       << kBlock << "; levels in dB per " << kWindowSeconds * 1000.0 << " ms window\n";
  for (const auto& [path, hash] : fixture.hashes)
    text << "hash " << path << ' ' << hash << '\n';
  for (const auto* side : {"left", "right"}) {
    text << side;
    for (const double level : side[0] == 'l' ? fixture.left : fixture.right)
      text << ' ' << juce::String(level, 3).toStdString();
    text << '\n';
  }
  file.getParentDirectory().createDirectory();
  ASSERT_TRUE(file.replaceWithText(text.str()));
}

// Writes a phrase's audio as a 32-bit float WAV file into the dump folder.
void dumpAudio(const juce::File& folder, int model, const Phrase& phrase,
               const juce::AudioBuffer<float>& audio) {
  folder.createDirectory();
  const auto file = folder.getChildFile(juce::String(model) + "-" + phrase.name + ".wav");
  file.deleteFile();
  auto fileStream = std::make_unique<juce::FileOutputStream>(file);
  ASSERT_TRUE(fileStream->openedOk()) << file.getFullPathName();
  std::unique_ptr<juce::OutputStream> stream = std::move(fileStream);
  juce::WavAudioFormat wav;
  const auto writer = foundation::compat::createAudioFormatWriter(wav, stream, kRate, 2, 32);
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
}

// Rounds a level as the fixture stores it.
double stored(double level) {
  return juce::String(level, 3).getDoubleValue();
}

class GoldenRender : public ::testing::TestWithParam<int> {
protected:
  testing::ScopedConfigFolder config;
};

TEST_P(GoldenRender, PhrasesSoundAsRecorded) {
  const int model = GetParam();
  const bool rewrite = std::getenv("NORVA_REWRITE_GOLDEN") != nullptr;
  const char* dump = std::getenv("NORVA_GOLDEN_DUMP");
  const auto path = codePath();
  for (const auto& phrase : phrases()) {
    SCOPED_TRACE(std::string("phrase ") + phrase.name);
    const auto audio = render(model, phrase);
    if (dump != nullptr)
      dumpAudio(juce::File::getCurrentWorkingDirectory().getChildFile(dump), model, phrase, audio);
    Fixture now;
    now.hashes[path] = hashOf(audio);
    now.left = levelsOf(audio, 0);
    now.right = levelsOf(audio, 1);
    const auto file = fixtureFile(model, phrase);

    if (rewrite) {
      auto kept = file.existsAsFile() ? readFixture(file) : Fixture{};
      // Other code paths' hashes are kept only while this path's samples are unchanged.
      if (kept.hashes.count(path) == 0 || kept.hashes[path] != now.hashes[path])
        kept.hashes.clear();
      kept.hashes[path] = now.hashes[path];
      kept.left = now.left;
      kept.right = now.right;
      writeFixture(file, model, phrase, kept);
      continue;
    }

    ASSERT_TRUE(file.existsAsFile())
        << "no fixture " << file.getFullPathName() << " (NORVA_REWRITE_GOLDEN=1 writes it)";
    const auto expected = readFixture(file);
    ASSERT_EQ(expected.left.size(), now.left.size());
    ASSERT_EQ(expected.right.size(), now.right.size());
    const bool exact = expected.hashes.count(path) != 0;
    const double tolerance = exact ? 0.0 : kOtherPathToleranceDb;
    std::ostringstream moved;
    for (std::size_t w = 0; w < now.left.size(); ++w)
      for (const auto& [side, was, is] :
           {std::tuple{"left", expected.left[w], stored(now.left[w])},
            std::tuple{"right", expected.right[w], stored(now.right[w])}})
        if (std::abs(was - is) > tolerance + 1e-9)
          moved << "\n  " << side << " window " << w << " ("
                << static_cast<double>(w) * kWindowSeconds * 1000.0 << " ms): " << was << " dB -> "
                << is << " dB";
    EXPECT_TRUE(moved.str().empty()) << "levels moved:" << moved.str();
    if (exact) {
      EXPECT_EQ(expected.hashes.at(path), now.hashes[path])
          << "the samples changed on code path " << path;
    }
  }
}

// The test's name of a model: its registry name in words run together ("SmallGrand").
std::string modelName(const ::testing::TestParamInfo<int>& info) {
  std::string name;
  bool capital = true;
  for (const char* c = kModels[static_cast<std::size_t>(info.param)].design.name; *c != 0; ++c) {
    if (*c == ' ') {
      capital = true;
      continue;
    }
    name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    capital = false;
  }
  return name;
}

// Every model of the registry, by its parameter value.
std::vector<int> everyModel() {
  std::vector<int> models;
  for (const ModelEntry& entry : kModels)
    models.push_back(static_cast<int>(entry.kind));
  return models;
}

INSTANTIATE_TEST_SUITE_P(Models, GoldenRender, ::testing::ValuesIn(everyModel()), modelName);

} // namespace
} // namespace norva::piano
