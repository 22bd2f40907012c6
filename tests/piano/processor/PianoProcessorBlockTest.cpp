// The processor's block walk, parameter transfer, song loading and construction: blocks cut
// at event positions, merged MIDI sources, the finishing order and the channels beyond the
// stereo pair.
#include "piano/plugin/Plugin.h"
#include "tests/piano/processor/PianoProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace norva::piano {
namespace {

using testing::setParameter;

// Sample rate for every prepared processor; writeSong times its notes in seconds, so the song does
// not depend on it.
constexpr double kRate = 48000.0;

// Writes a one-track MIDI file: a note per entry (seconds, note, velocity, length) at 120 bpm.
juce::File writeSong(const juce::File& file,
                     std::initializer_list<std::tuple<double, int, int, double>> notes) {
  juce::MidiMessageSequence track;
  constexpr double ticksPerSecond = 960.0; // 480 ticks a quarter at 120 bpm
  // Each entry becomes a note-on at start and a note-off at start plus length, in ticks: (0.25,
  // 67, 100, 0.5) lands at ticks 240 and 720.
  for (const auto& [start, note, velocity, length] : notes) {
    track.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)),
                   start * ticksPerSecond);
    track.addEvent(juce::MidiMessage::noteOff(1, note), (start + length) * ticksPerSecond);
  }
  // Links each note-on with its matching note-off within the sequence.
  track.updateMatchedPairs();
  juce::MidiFile midi;
  midi.setTicksPerQuarterNote(480);
  midi.addTrack(track);
  // Deleted first because juce::FileOutputStream appends to an existing file, so rewriting a song
  // would otherwise keep the old bytes ahead of the new ones.
  file.deleteFile();
  juce::FileOutputStream stream(file);
  EXPECT_TRUE(stream.openedOk());
  EXPECT_TRUE(midi.writeTo(stream));
  return file;
}

// Bitwise comparison with memcmp, with no tolerance, so a one-sample shift or any rounding
// difference makes the buffers differ.
bool sameAudio(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b) {
  if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
    return false;
  for (int channel = 0; channel < a.getNumChannels(); ++channel)
    if (std::memcmp(a.getReadPointer(channel), b.getReadPointer(channel),
                    sizeof(float) * static_cast<std::size_t>(a.getNumSamples())) != 0)
      return false;
  return true;
}

// Largest absolute sample over all channels, used to show that a render is not silent before two
// renders are compared.
float peakOf(const juce::AudioBuffer<float>& buffer) {
  float peak = 0.0f;
  for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    peak = std::max(peak, buffer.getMagnitude(channel, 0, buffer.getNumSamples()));
  return peak;
}

// A prepared processor whose user files live in a scratch folder.
class PianoProcessorBlockTest : public ::testing::Test {
protected:
  testing::ScopedConfigFolder config;
  norva::testing::ScratchFolder scratch;

  // Sets stereo output with no inputs before prepareToPlay and checks that the body responses are
  // ready, so the first block already renders through them.
  static std::unique_ptr<PianoProcessor> prepared(int blockSize = 1024) {
    auto processor = std::make_unique<PianoProcessor>();
    processor->setPlayConfigDetails(0, 2, kRate, blockSize);
    processor->prepareToPlay(kRate, blockSize);
    EXPECT_TRUE(processor->getBody().responsesReady());
    return processor;
  }

  // Runs blocks of the given lengths, each with its own events, and returns the output
  // joined into one buffer.
  struct Block {
    int length;
    std::vector<std::pair<int, juce::MidiMessage>> events;
  };
  // Each block gets its own cleared buffer and MidiBuffer, as a host would pass them, and is
  // copied into output at the running offset: blocks of 100 and 412 fill samples 0 to 99 and 100
  // to 511.
  static juce::AudioBuffer<float> run(PianoProcessor& processor, const std::vector<Block>& blocks) {
    int total = 0;
    for (const auto& block : blocks)
      total += block.length;
    juce::AudioBuffer<float> output(2, total);
    int at = 0;
    for (const auto& block : blocks) {
      juce::AudioBuffer<float> buffer(2, block.length);
      buffer.clear();
      juce::MidiBuffer midi;
      // Positions are added as given, including ones before 0 or past the block's end, which the
      // cases below rely on.
      for (const auto& [position, message] : block.events)
        midi.addEvent(message, position);
      processor.processBlock(buffer, midi);
      for (int channel = 0; channel < 2; ++channel)
        output.copyFrom(channel, at, buffer, channel, 0, block.length);
      at += block.length;
    }
    return output;
  }
};

// A fixed channel and velocity make the strikes in a played run and its expected run identical.
juce::MidiMessage strike(int note = 60) {
  return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(110));
}

TEST_F(PianoProcessorBlockTest, BlocksAreCutAtEventPositions) {
  struct Case {
    const char* name;
    std::vector<Block> played, expected;
  };
  // Each case pairs a played block sequence with an expected one whose events all sit at sample 0
  // of shorter blocks, so equal audio shows where the processor cut. In the last case, three
  // blocks of 1024 give twelve pieces of 256, and the strike at the start of the second block
  // begins the fifth piece.
  const std::vector<Case> cases = {
      {"an event inside the block is rendered from its own sample",
       {{512, {{100, strike()}}}},
       {{100, {}}, {412, {{0, strike()}}}}},
      {"an event before the block is handled before anything is rendered",
       {{512, {{-5, strike()}}}},
       {{512, {{0, strike()}}}}},
      {"an event after the block is handled after the whole block",
       {{512, {{600, strike()}}}, {512, {}}},
       {{512, {}}, {512, {{0, strike()}}}}},
      {"events at one position are handled back to back",
       {{512, {{200, strike(60)}, {200, strike(64)}, {200, strike(67)}}}},
       {{200, {}}, {312, {{0, strike(60)}, {0, strike(64)}, {0, strike(67)}}}}},
      {"a long block is rendered in pieces of 256",
       {{1024, {}}, {1024, {{0, strike()}}}, {1024, {}}},
       {{256, {}},
        {256, {}},
        {256, {}},
        {256, {}},
        {256, {{0, strike()}}},
        {256, {}},
        {256, {}},
        {256, {}},
        {256, {}},
        {256, {}},
        {256, {}},
        {256, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh processors for every case, so no sound from an earlier case carries over into the
    // comparison.
    auto played = prepared();
    auto expected = prepared();
    const auto a = run(*played, c.played);
    const auto b = run(*expected, c.expected);
    // The peak check comes first because two silent renders would also compare equal.
    EXPECT_GT(peakOf(a), 1e-4f);
    EXPECT_TRUE(sameAudio(a, b));
  }
}

TEST_F(PianoProcessorBlockTest, TheComparisonSeesAnEventOneSampleLater) {
  // Guards the test above: one sample of difference shows.
  auto played = prepared();
  auto expected = prepared();
  // Strikes at sample 100 and 101 must produce audio that compares unequal.
  EXPECT_FALSE(sameAudio(run(*played, {{512, {{100, strike()}}}}),
                         run(*expected, {{512, {{101, strike()}}}})));
}

TEST_F(PianoProcessorBlockTest, ASongRendersTheSameEveryTimeFromTheFirstBlockOn) {
  // Two fresh processors, driven like the command-line renderer: the player sends the song,
  // the host sends nothing. The plate and room are in place before the first block, so the
  // two renders agree sample for sample.
  const auto song = writeSong(scratch.child("chords.mid"), {{0.0, 48, 90, 0.8},
                                                            {0.0, 64, 70, 0.8},
                                                            {0.25, 67, 100, 0.5},
                                                            {0.5, 72, 60, 0.4},
                                                            {0.9, 36, 120, 0.3}});
  juce::AudioBuffer<float> renders[2];
  for (auto& output : renders) {
    auto processor = prepared(512);
    ASSERT_TRUE(processor->loadMidiSong(song));
    processor->getMidiPlayer().play();
    // 200 blocks of 512 make 102400 samples, about 2.13 s at 48 kHz, past the last note's end at
    // 0.9 + 0.3 = 1.2 s.
    output = run(*processor, std::vector<Block>(200, Block{512, {}}));
  }
  EXPECT_GT(peakOf(renders[0]), 1e-3f);
  EXPECT_TRUE(sameAudio(renders[0], renders[1]));
}

TEST_F(PianoProcessorBlockTest, ChannelsBeyondTheStereoPairAreCleared) {
  auto processor = prepared();
  // All four channels start at 0.25, so any channel the processor leaves untouched keeps a nonzero
  // magnitude.
  juce::AudioBuffer<float> buffer(4, 512);
  for (int channel = 0; channel < 4; ++channel)
    juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 0.25f, 512);
  juce::MidiBuffer midi;
  midi.addEvent(strike(), 0);
  processor->processBlock(buffer, midi);
  // Channel 0 carries the struck note, showing that the block was rendered.
  EXPECT_GT(buffer.getMagnitude(0, 0, 512), 0.0f);
  EXPECT_EQ(buffer.getMagnitude(2, 0, 512), 0.0f);
  EXPECT_EQ(buffer.getMagnitude(3, 0, 512), 0.0f);
}

TEST_F(PianoProcessorBlockTest, TheOnScreenKeyboardAndTheSongPlayerReachTheEngine) {
  auto processor = prepared();
  const auto song = writeSong(scratch.child("song.mid"), {{0.0, 67, 100, 0.5}});
  ASSERT_TRUE(processor->loadMidiSong(song));
  processor->getMidiPlayer().play();
  // A held on-screen key, delivered through the keyboard state rather than the block's MidiBuffer.
  processor->getKeyboardState().noteOn(1, 64, 0.8f);
  // One block with a host event, while the on-screen key and the song are pending, so all three
  // sources must be merged into it.
  run(*processor, {{512, {{0, strike(60)}}}});
  // With no transposition set, each key sounds as itself, so the sounding note equals the key.
  EXPECT_EQ(processor->soundingNoteOf(60), 60); // host
  EXPECT_EQ(processor->soundingNoteOf(64), 64); // on-screen keyboard
  EXPECT_EQ(processor->soundingNoteOf(67), 67); // song
}

TEST_F(PianoProcessorBlockTest, TheMetronomeIsAddedAfterTheOutputStage) {
  // Volume at its minimum: the engine's sound is turned down by 24 dB, the click is not.
  auto processor = prepared();
  setParameter(*processor, "volume", -24.0f);
  // One soft note much later, so the first beat's click is all there is to hear at first.
  const auto song = writeSong(scratch.child("click.mid"), {{20.0, 60, 10, 0.1}});
  ASSERT_TRUE(processor->loadMidiSong(song));
  auto& player = processor->getMidiPlayer();
  player.setMetronome(true);
  player.setMetronomeLevel(1.0f);
  player.play();
  // 2048 samples are about 43 ms, long before the song's only note at 20 s. The 0.3 threshold lies
  // between the full-level click and the 0.03 it would be if turned down, so it tells the two
  // placements apart.
  const auto output = run(*processor, {{2048, {}}});
  // The click's peak amplitude at full level is 0.5; 24 dB down it would be 0.03.
  EXPECT_GT(peakOf(output), 0.3f);
}

TEST_F(PianoProcessorBlockTest, ParametersReachPerspectiveOutputSettingsAndEngine) {
  // Unprepared processor: the cases only read applied settings and render no block.
  auto processor = std::make_unique<PianoProcessor>();
  struct Case {
    const char* id;
    float value;
    std::function<float(const PianoProcessor&)> read;
    float expected;
  };
  // Both helpers turn a pointer to a member into a reader, so each case names the field its
  // parameter should land in.
  const auto perspective = [](float Perspective::*field) {
    return [field](const PianoProcessor& p) { return p.getPerspective().*field; };
  };
  const auto settings = [](float OutputStage::Settings::*field) {
    return [field](const PianoProcessor& p) { return p.getOutputSettings().*field; };
  };
  // The cases run in order on one processor, so earlier values stay applied; lid is mapped rather
  // than copied, with values 0, 1 and 2 giving lidOpening 0, 0.6 and 1.0.
  const std::vector<Case> cases = {
      {"soundboard", 0.3f, perspective(&Perspective::soundboardAmount), 0.3f},
      {"micDistance", 0.8f, perspective(&Perspective::micDistance), 0.8f},
      {"roomAmount", 0.6f, perspective(&Perspective::roomAmount), 0.6f},
      {"width", 0.2f, perspective(&Perspective::width), 0.2f},
      {"lid", 0.0f, perspective(&Perspective::lidOpening), 0.0f},
      {"lid", 1.0f, perspective(&Perspective::lidOpening), 0.6f},
      {"lid", 2.0f, perspective(&Perspective::lidOpening), 1.0f},
      {"eqLow", -6.0f, settings(&OutputStage::Settings::eqLowDb), -6.0f},
      {"eqMid", 3.5f, settings(&OutputStage::Settings::eqMidDb), 3.5f},
      {"eqHigh", 12.0f, settings(&OutputStage::Settings::eqHighDb), 12.0f},
      {"compThreshold", -30.0f, settings(&OutputStage::Settings::thresholdDb), -30.0f},
      {"compRatio", 8.0f, settings(&OutputStage::Settings::ratio), 8.0f},
      {"compAttack", 40.0f, settings(&OutputStage::Settings::attackMs), 40.0f},
      {"compRelease", 500.0f, settings(&OutputStage::Settings::releaseMs), 500.0f},
      {"compMakeup", 6.0f, settings(&OutputStage::Settings::makeupDb), 6.0f},
      {"volume", -12.0f, settings(&OutputStage::Settings::volumeDb), -12.0f},
      {"compOn", 1.0f,
       [](const PianoProcessor& p) { return p.getOutputSettings().compressorOn ? 1.0f : 0.0f; },
       1.0f},
      {"model", 2.0f,
       [](const PianoProcessor& p) {
         // getEngine is called through a non-const reference, so the const processor is cast; the
         // model is turned into a float to compare with the value 2.
         return static_cast<float>(const_cast<PianoProcessor&>(p).getEngine().getModel());
       },
       2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(juce::String(c.id) + " = " + juce::String(c.value));
    setParameter(*processor, c.id, c.value);
    // Applied after each set, so the read sees the value just written.
    processor->applyParameters();
    EXPECT_NEAR(c.read(*processor), c.expected, 1e-4f);
  }
}

TEST_F(PianoProcessorBlockTest, LoadingASongStopsThePlayerAndFailuresLeaveItAlone) {
  auto processor = std::make_unique<PianoProcessor>();
  auto& player = processor->getMidiPlayer();
  const auto good = writeSong(scratch.child("good.mid"), {{0.0, 60, 90, 1.0}});
  ASSERT_TRUE(processor->loadMidiSong(good));
  ASSERT_NE(player.getSong(), nullptr);
  EXPECT_EQ(player.getSong()->file, good);
  player.play();

  // The result converts to false and carries an error code: kFileSystem for a file that does not
  // exist.
  const auto missing = processor->loadMidiSong(scratch.child("missing.mid"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, foundation::core::errorCode::kFileSystem);

  const auto noNotes = scratch.child("silent.mid");
  // A file with no notes is read but refused with kInvalid.
  writeSong(noNotes, {});
  const auto empty = processor->loadMidiSong(noNotes);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().code, foundation::core::errorCode::kInvalid);

  // The failures changed nothing: same song, still playing.
  EXPECT_EQ(player.getSong()->file, good);
  EXPECT_TRUE(player.isPlaying());

  // Loading a good song stops playback, even when it is the song already loaded.
  ASSERT_TRUE(processor->loadMidiSong(good));
  EXPECT_FALSE(player.isPlaying());
}

TEST_F(PianoProcessorBlockTest, ALibraryFromAnotherSettingsFileIsTakenOver) {
  auto processor = std::make_unique<PianoProcessor>();
  EXPECT_TRUE(processor->getMidiLibrary().getSongs().isEmpty());
  const auto song = writeSong(scratch.child("piece.mid"), {{0.0, 60, 90, 1.0}});
  const auto settings = scratch.child("library.json");
  // An empty folder list and one file entry; juce::JSON::toString quotes and escapes the path.
  ASSERT_TRUE(settings.replaceWithText("{\"folders\": [], \"files\": [" +
                                       juce::JSON::toString(song.getFullPathName()) + "]}"));
  // Switches the library to this settings file and reads its song list, replacing the empty
  // library checked above.
  processor->useMidiLibraryFile(settings);
  EXPECT_EQ(processor->getMidiLibrary().getSettingsFile(), settings);
  ASSERT_EQ(processor->getMidiLibrary().getSongs().size(), 1);
  EXPECT_EQ(processor->getMidiLibrary().getSongs()[0], song);
}

TEST_F(PianoProcessorBlockTest, TheEntryPointMakesAPianoInTheSharedLanguage) {
  // createPluginFilter is the plugin entry point; the unique_ptr owns what it returns.
  std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
  auto* piano = dynamic_cast<PianoProcessor*>(created.get());
  ASSERT_NE(piano, nullptr);
  EXPECT_TRUE(piano->followsSharedLanguage());
  // Foundation, products-common and the piano's own table.
  EXPECT_EQ(piano->getTranslationTables().size(), 3u);
  EXPECT_EQ(piano->getName(), "Norva Corvel");
  EXPECT_EQ(piano->getProductId(), "norva-corvel");
  EXPECT_EQ(piano->getInfo().uniqueId, 0x4E561003);
  EXPECT_TRUE(piano->getInfo().isInstrument);
  EXPECT_TRUE(piano->acceptsMidi());
  EXPECT_FALSE(piano->producesMidi());
  EXPECT_EQ(piano->getTailLengthSeconds(), 30.0);
  EXPECT_EQ(piano->getParameters().size(), 35);
  EXPECT_EQ(piano->getPresetManager().getPresets().size(), 11u);
  EXPECT_TRUE(piano->isTimerRunning());
  // Clears the global JUCE localisation mappings after the checks, so later tests start without
  // them.
  juce::LocalisedStrings::setCurrentMappings(nullptr);
}

} // namespace
} // namespace norva::piano
