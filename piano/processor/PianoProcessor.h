// The piano's audio processor: parameters into the engine, body and output stage; MIDI from
// the host, the on-screen keyboard and the song player merged and rendered in sections.
#pragma once

#include "foundation/core/Result.h"
#include "foundation/presets/PresetManager.h"
#include "piano/body/InstrumentBody.h"
#include "piano/body/OutputStage.h"
#include "piano/engine/PianoEngine.h"
#include "piano/midi/MidiLibrary.h"
#include "piano/midi/MidiPlayer.h"
#include "piano/model/ModelKind.h"
#include "piano/processor/KeyTuner.h"
#include "piano/processor/KeyboardQueue.h"
#include "piano/processor/PianoControl.h"
#include "piano/processor/PianoParameters.h"
#include "piano/processor/PianoSettings.h"
#include "products/ProductProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace norva::piano {

// The processor of the piano product. Owns every audio object for its whole life; its window
// drives it through PianoControl.
class PianoProcessor : public products::ProductProcessor, public PianoControl, public juce::Timer {
public:
  // Number of parameters the processor reads (the whole parameter set).
  static constexpr int kParameters = kParameterCount;
  // Bytes reserved for the merged events of one block: room for about 7000 short messages,
  // so even the player releasing every note of all 16 channels (about 18 kB) next to a busy
  // host block never makes the buffer grow on the audio thread.
  static constexpr int kMergedEventBytes = 65536;
  // Responses are checked for a change of model, warmth or room size ten times a second.
  static constexpr int kTimerHz = 10;
  // The library is scanned on a worker; the message thread waits this long for it (an
  // ordinary folder is done by then, and the list is current when the call returns), and a
  // longer scan is taken by the timer when it ends.
  static constexpr int kLibraryWaitMs = 100;

  // The product description: "Norva Corvel", an instrument with one stereo output.
  static Info info();
  // The parameters of the piano in their fixed order.
  static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
  // The folder of the user's presets (NorvaKelm/Norva Corvel/presets under ~/.config).
  static juce::File userPresetDirectory();

  // Builds every member in order, registers the factory presets and starts the timer.
  PianoProcessor();
  // Stops the timer before anything else is destroyed.
  ~PianoProcessor() override;

  // Prepares engine, player, output stage and body for a rate and block size.
  void prepareToPlay(double sampleRate, int maximumBlockSize) override;
  // Nothing to free: everything stays prepared, and a block played after it sounds as before.
  void releaseResources() override;
  // Silences the instrument at once, as a host asks when it jumps or restarts: every string,
  // noise, board, case and room ring stops and no key stays down; the pedals stay as they
  // are. Safe on the audio thread.
  void reset() override;
  // A bypassed block: silence, and the first one forgets what rang (reset), so that the
  // instrument comes back from bypass silent and plays the next note in its first block.
  void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
  // The longest ring-out of the instrument and its room, seconds.
  double getTailLengthSeconds() const override;
  // Renders one block: parameters, merged MIDI, sections between events, output stage.
  void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
  // One translated credits line for the about panel.
  juce::StringArray getCredits() const override;
  using juce::AudioProcessor::processBlock;
  using juce::AudioProcessor::processBlockBypassed;

  // Applies one MIDI message to the engine (notes with transposition, pedals, resets).
  void handleMidi(const juce::MidiMessage& message) noexcept;
  // Gathers every parameter's value through its binding and hands the settings to the engine;
  // the body and the output stage take theirs with every piece and block.
  void applyParameters() noexcept;
  // Hands the model, warmth and room size to the body's response synthesis.
  void timerCallback() override;
  // An open editor carries the timer's check (`carried` true): it calls checkResponses on its
  // window's refreshes at the same rate, so the app wakes once for both, and the timer rests
  // until every editor that took the check has handed it back (`carried` false).
  void carryResponseCheck(bool carried) override;
  // The timer's check, for an editor that carries it.
  void checkResponses() override { timerCallback(); }

  // The parameter tree.
  juce::AudioProcessorValueTreeState& getParameterState() noexcept override {
    return ProductProcessor::getParameterState();
  }
  // The model parameter as an instrument model.
  ModelKind getEffectiveModel() const noexcept override;
  // The boards the engine and the body play, one per model.
  const BoardSet& getBoards() const noexcept override { return boards; }
  // The engine's published activity.
  const EngineActivity& getEngineActivity() const noexcept override {
    return engine->getActivity();
  }
  // The output stage's gain reduction, dB.
  float getGainReductionDb() const noexcept override { return outputStage.getGainReductionDb(); }
  // The engine.
  PianoEngine& getEngine() noexcept { return *engine; }
  // The instrument body.
  InstrumentBody& getBody() noexcept { return *body; }
  // The output stage (its gain reduction feeds the meter).
  OutputStage& getOutputStage() noexcept { return outputStage; }
  // The song player.
  MidiPlayer& getMidiPlayer() noexcept { return player; }
  // The library of MIDI files.
  MidiLibrary& getMidiLibrary() noexcept { return library; }
  // The state of the on-screen keyboard; its notes reach the audio thread through a queue.
  juce::MidiKeyboardState& getKeyboardState() noexcept override { return keyboardState; }
  // The preset list.
  foundation::presets::PresetManager& getPresetManager() noexcept override { return presetManager; }
  // The factory presets as the host's program list (its preset menu): their number.
  int getNumPrograms() override;
  // The factory preset playing now, or 0 when the sound is a user preset or unnamed.
  int getCurrentProgram() override;
  // Loads the factory preset at that index, as choosing it in the preset bar does.
  void setCurrentProgram(int index) override;
  // A factory preset's name as stored (hosts list the programs untranslated).
  const juce::String getProgramName(int index) override;
  // The perspective handed to the body with every piece.
  const Perspective& getPerspective() const noexcept { return settings.perspective; }
  // The output settings handed to the output stage with every block.
  const OutputStage::Settings& getOutputSettings() const noexcept { return settings.output; }
  // Everything the parameters set in the last block.
  const PianoSettings& getSettings() const noexcept { return settings; }
  // The engine note a MIDI key started, or -1 when the key is up.
  int soundingNoteOf(int key) const noexcept;
  // The highest sample magnitude the instrument handed to the output stage (before tone,
  // compressor and volume) since the last call, and starts again from 0. Any thread.
  float takePeakBeforeOutput() noexcept { return peakBeforeOutput.exchange(0.0f); }
  // Samples passed over as silence without synthesis since construction.
  std::int64_t quietSamplesPassed() const noexcept { return quietSamples; }
  // Whether silence is passed over (on by default; off renders every piece, for comparisons
  // and measurements).
  void setQuietPassing(bool enabled) noexcept { quietPassing = enabled; }

  // Name, version and credits (products::AboutPanel::text).
  juce::String getAboutText() const override;
  // Stores the language for every Norva program (ProductProcessor::chooseLanguage).
  foundation::core::Status chooseLanguage(foundation::i18n::Language language) override {
    return ProductProcessor::chooseLanguage(language);
  }

  // The player's state, read from its atomics and its song.
  PlayerState getPlayerState() const override;
  // The player's end-of-song flag, cleared.
  bool consumeSongFinished() noexcept override { return player.consumeFinished(); }
  // Loads a MIDI file and gives it to the stopped player; the loader's error otherwise, with
  // the player left as it was.
  foundation::core::Status loadMidiSong(const juce::File& file) override;
  // The player's controls.
  void playSong() noexcept override { player.play(); }
  void pauseSong() noexcept override { player.pause(); }
  void stopSong() noexcept override { player.stop(); }
  void seekSong(double seconds) noexcept override { player.seek(seconds); }
  void setSongSpeed(float speed) noexcept override { player.setSpeed(speed); }
  void setSongLooping(bool looping) noexcept override { player.setLooping(looping); }
  void setMetronome(bool on) noexcept override { player.setMetronome(on); }
  void setMetronomeLevel(float level) noexcept override { player.setMetronomeLevel(level); }

  // The library's lists and changes (MidiLibrary).
  const juce::Array<juce::File>& getLibrarySongs() const noexcept override {
    return library.getSongs();
  }
  const juce::StringArray& getLibraryFolders() const noexcept override {
    return library.getFolders();
  }
  bool isSingleLibraryFile(const juce::File& file) const override {
    return library.isSingleFile(file);
  }
  foundation::core::Status addLibraryFolder(const juce::File& folder) override {
    return scanned(library.addFolder(folder));
  }
  foundation::core::Status addLibraryFile(const juce::File& file) override {
    return scanned(library.addFile(file));
  }
  foundation::core::Status removeLibraryFolder(const juce::File& folder) override {
    return scanned(library.removeFolder(folder));
  }
  foundation::core::Status removeLibraryFile(const juce::File& file) override {
    return scanned(library.removeFile(file));
  }
  void rescanLibrary() override {
    library.rescan();
    library.finishScan(kLibraryWaitMs);
  }
  // "Scanning the library…" while a scan runs, then what it skipped (empty: nothing).
  juce::String getLibraryScanStatus() const override;
  // Stops a running scan of the library; the songs found so far are listed.
  void cancelLibraryScan() noexcept override { library.cancelScan(); }
  // Takes over the library kept in another settings file.
  void useMidiLibraryFile(const juce::File& settingsFile);
  // Registers the embedded factory presets with the preset manager.
  void registerFactoryPresets();

  // The state's properties that keep the loaded scale: its name and its texts (not its path,
  // so that a project opens the same on another machine).
  static constexpr const char* scaleNameProperty = "scaleName";
  static constexpr const char* scaleTextProperty = "scaleText";
  static constexpr const char* mappingTextProperty = "keyboardMappingText";
  // The loaded scale's name, empty when none.
  juce::String getScaleName() const override;
  // Reads a .scl file and an optional .kbm file into the state; one line of error, and
  // nothing changed, when either is not a valid scale or mapping.
  foundation::core::Status loadScale(const juce::File& scale, const juce::File& mapping) override;
  // Takes a scale from its texts (as loadScale, with the name given).
  foundation::core::Status useScale(const juce::String& name, const juce::String& scaleText,
                                    const juce::String& mappingText);
  // Forgets the scale.
  void clearScale() override;
  // Restores a saved state, its scale with it, and builds the responses it asks for at once.
  void setStateInformation(const void* data, int sizeInBytes) override;
  // The keys' tuning.
  const KeyTuner& getKeyTuner() const noexcept { return keyTuner; }

private:
  // Frees the engine made by makeEngine.
  struct EngineDeleter {
    void operator()(PianoEngine* engine) const noexcept;
  };
  using EnginePointer = std::unique_ptr<PianoEngine, EngineDeleter>;
  // The engine of the given boards in zeroed memory aligned to 32 bytes.
  static EnginePointer makeEngine(const BoardSet& boards);
  // A library change's status after waiting for its scan (kLibraryWaitMs).
  foundation::core::Status scanned(foundation::core::Status status) {
    library.finishScan(kLibraryWaitMs);
    return status;
  }
  // Renders samples done..end of `buffer` in pieces; a piece in which nothing sounds is
  // passed over as silence.
  void renderPieces(juce::AudioBuffer<float>& buffer, int start, int count) noexcept;
  // A parameter's plain value through the value guard (guardedValue): inside its range, and
  // its last usable value where a host stored NaN or an infinity. Any thread may call it.
  float value(ParameterAt at) const noexcept;
  // Passes every parameter's value through the guard and writes it into `settings` through
  // the table's bindings.
  void gatherSettings() noexcept;
  // The engine's model, voicing and tuning from the settings.
  void applyDesign() noexcept;
  // Hands the scale kept in the state to the audio thread when it changed (message thread).
  void syncScale();

  std::array<std::atomic<float>*, kParameters> parameterValues{};
  // Each parameter's last usable value (its default at first), played in place of NaN or an
  // infinity; relaxed atomics, as the audio and the message thread both pass values.
  mutable std::array<std::atomic<float>, kParameters> lastGoodValues{};
  juce::MidiKeyboardState keyboardState;
  KeyboardQueue keyboardQueue{keyboardState};
  std::array<int, 128> soundingNotes{};
  foundation::presets::PresetManager presetManager;
  MidiLibrary library;
  MidiPlayer player;
  juce::MidiBuffer merged;
  BoardSet boards; // the embedded boards the engine and the body play
  EnginePointer engine;
  std::unique_ptr<InstrumentBody> body;
  OutputStage outputStage;
  PianoSettings settings; // the parameters' values of the current block, where they go
  KeyTuner keyTuner;      // the keys' frequencies
  juce::String syncedScaleText, syncedMappingText; // the scale the audio thread was given
  bool prepared = false;
  bool bypassed = false;         // the last block was a bypassed one
  int responseCheckCarriers = 0; // editors carrying the timer's check
  bool quietPassing = true;      // silence is passed over without synthesis
  bool blockQuiet = false;       // every piece of the current block was passed as silence
  std::int64_t quietSamples = 0; // samples passed as silence
  std::atomic<float> peakBeforeOutput{0.0f}; // see takePeakBeforeOutput

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PianoProcessor)
};

} // namespace norva::piano
