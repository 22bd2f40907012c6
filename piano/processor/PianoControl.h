// What the piano's window sees of the instrument and what it may ask of it: the parameters,
// the published state of the instrument, and the commands of its header, player and library.
// The window holds only this interface; the processor implements it.
#pragma once

#include "foundation/core/Result.h"
#include "foundation/i18n/Language.h"
#include "piano/board/BoardData.h"
#include "piano/engine/EngineActivity.h"
#include "piano/midi/MidiSong.h"
#include "piano/model/ModelKind.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace norva::foundation::presets {
class PresetManager;
}

namespace norva::piano {

// The song player as the window shows it, read at one moment.
struct PlayerState {
  MidiSongPtr song;             // the loaded song, or null
  bool playing = false;         // playing (not stopped or paused)
  double positionSeconds = 0.0; // position in song time
  float speed = 1.0f;           // 1: the tempo of the file
  bool looping = false;         // starts again at the end
  bool metronomeOn = false;     // clicks on the song's beats
  float metronomeLevel = 0.0f;  // 0..1
};

// The piano's instrument as its window drives it. Every call is made on the message thread.
class PianoControl {
public:
  virtual ~PianoControl() = default;

  // The parameters, which the window's controls attach to.
  virtual juce::AudioProcessorValueTreeState& getParameterState() noexcept = 0;
  // The model the parameters choose.
  virtual ModelKind getEffectiveModel() const noexcept = 0;
  // The board records of every model.
  virtual const BoardSet& getBoards() const noexcept = 0;
  // What the engine publishes of its keys, dampers, pedals and board (lock-free reads).
  virtual const EngineActivity& getEngineActivity() const noexcept = 0;
  // The output compressor's gain reduction, dB (0 or below).
  virtual float getGainReductionDb() const noexcept = 0;
  // The on-screen keyboard: its notes reach the instrument.
  virtual juce::MidiKeyboardState& getKeyboardState() noexcept = 0;
  // The preset list.
  virtual foundation::presets::PresetManager& getPresetManager() noexcept = 0;

  // An open window carries the instrument's check of its responses (`carried` true) or hands
  // it back (`carried` false).
  virtual void carryResponseCheck(bool carried) = 0;
  // The check of the responses, run by a window that carries it.
  virtual void checkResponses() = 0;
  // The product's name, version and credits, as the about panel shows them.
  virtual juce::String getAboutText() const = 0;
  // Stores the language for every Norva program and applies it; an error leaves it as it was.
  virtual foundation::core::Status chooseLanguage(foundation::i18n::Language language) = 0;

  // The song player's state now.
  virtual PlayerState getPlayerState() const = 0;
  // True once after the song has played to its end.
  virtual bool consumeSongFinished() noexcept = 0;
  // Loads a MIDI file into the stopped player; the loader's error leaves the player as it was.
  virtual foundation::core::Status loadMidiSong(const juce::File& file) = 0;
  // Plays the loaded song from its position.
  virtual void playSong() noexcept = 0;
  // Pauses at the position.
  virtual void pauseSong() noexcept = 0;
  // Stops and returns to the beginning.
  virtual void stopSong() noexcept = 0;
  // Moves to `seconds` of song time.
  virtual void seekSong(double seconds) noexcept = 0;
  // The playback speed (1: the tempo of the file).
  virtual void setSongSpeed(float speed) noexcept = 0;
  // Whether the song starts again at its end.
  virtual void setSongLooping(bool looping) noexcept = 0;
  // The metronome on or off.
  virtual void setMetronome(bool on) noexcept = 0;
  // The metronome's level, 0..1.
  virtual void setMetronomeLevel(float level) noexcept = 0;

  // The library's song list: the single files, then each folder's files.
  virtual const juce::Array<juce::File>& getLibrarySongs() const noexcept = 0;
  // The library's folders, full paths.
  virtual const juce::StringArray& getLibraryFolders() const noexcept = 0;
  // Whether the file is one of the library's single files.
  virtual bool isSingleLibraryFile(const juce::File& file) const = 0;
  // Adds an existing folder of MIDI files to the library and saves it.
  virtual foundation::core::Status addLibraryFolder(const juce::File& folder) = 0;
  // Adds an existing MIDI file to the library and saves it.
  virtual foundation::core::Status addLibraryFile(const juce::File& file) = 0;
  // Forgets a folder (its files stay on disk) and saves the library.
  virtual foundation::core::Status removeLibraryFolder(const juce::File& folder) = 0;
  // Forgets a single file (it stays on disk) and saves the library.
  virtual foundation::core::Status removeLibraryFile(const juce::File& file) = 0;
  // Rebuilds the song list from the folders and files.
  virtual void rescanLibrary() = 0;

  // The name of the loaded Scala scale, empty when none is loaded.
  virtual juce::String getScaleName() const { return {}; }
  // Loads a Scala scale (.scl) with an optional keyboard mapping (.kbm; a file that does not
  // exist: the default mapping). A bad file gives one line of error and changes nothing.
  virtual foundation::core::Status loadScale(const juce::File& scale, const juce::File& mapping) {
    juce::ignoreUnused(scale, mapping);
    return foundation::core::Status::success();
  }
  // Forgets the loaded scale: the temperament tunes the keys again.
  virtual void clearScale() {}
  // What the latest scan of the library skipped, or that one runs; empty when it was whole.
  virtual juce::String getLibraryScanStatus() const { return {}; }
  // Stops a running scan of the library early.
  virtual void cancelLibraryScan() noexcept {}
};

} // namespace norva::piano
