// A PianoControl without an instrument, for the window's tests that link only the window's
// library: a parameter tree made from the parameter table, the embedded boards, an activity
// and a player and library that the test sets, and a log of what the window asked for.
#pragma once

#include "foundation/presets/PresetManager.h"
#include "piano/documents/BoardDocuments.h"
#include "piano/model/PianoModel.h"
#include "piano/processor/PianoControl.h"
#include "piano/processor/PianoParameters.h"
#include "tests/foundation/TestSupport.h"

#include <memory>
#include <utility>

namespace norva::piano::testing {

// The piano's parameters as the table describes them: ids, kinds, ranges, steps and defaults
// (no skews and no value texts, which the window does not need).
inline juce::AudioProcessorValueTreeState::ParameterLayout tableLayout() {
  juce::AudioProcessorValueTreeState::ParameterLayout layout;
  for (const ParameterSpec& row : kParameterTable) {
    const juce::ParameterID id{row.id, 1};
    const int index = static_cast<int>(row.defaultValue);
    switch (row.kind) {
    case ParameterKind::modelChoice: {
      juce::StringArray names;
      for (int model = 0; model < kModelCount; ++model)
        names.add(scaleDesign(static_cast<ModelKind>(model)).name);
      layout.add(std::make_unique<juce::AudioParameterChoice>(id, row.name, names, index));
      break;
    }
    case ParameterKind::lidChoice:
      layout.add(std::make_unique<juce::AudioParameterChoice>(
          id, row.name, juce::StringArray{"Closed", "Half open", "Open"}, index));
      break;
    case ParameterKind::textChoice: {
      juce::StringArray texts;
      for (const char* text : row.choices)
        texts.add(text);
      layout.add(std::make_unique<juce::AudioParameterChoice>(id, row.name, texts, index));
      break;
    }
    case ParameterKind::toggle:
      layout.add(std::make_unique<juce::AudioParameterBool>(id, row.name, index != 0));
      break;
    case ParameterKind::integer:
      layout.add(std::make_unique<juce::AudioParameterInt>(
          id, row.name, static_cast<int>(row.minimum), static_cast<int>(row.maximum), index));
      break;
    case ParameterKind::number:
      layout.add(std::make_unique<juce::AudioParameterFloat>(
          id, row.name, juce::NormalisableRange<float>(row.minimum, row.maximum, row.step),
          row.defaultValue));
      break;
    }
  }
  return layout;
}

// The instrument as a test sets it up; every command the window gives is logged in `calls`.
class FakePianoControl : public PianoControl {
public:
  // What the window asked for, in order ("play", "seek 3", "load a.mid", ...).
  juce::StringArray calls;
  // The player as the window will read it.
  PlayerState player;
  // Whether the next poll finds the song ended.
  bool finished = false;
  // The library's lists.
  juce::Array<juce::File> songs;
  juce::StringArray folders;
  juce::StringArray singleFiles;
  // The published activity and gain reduction.
  EngineActivity activity;
  float gainReductionDb = 0.0f;
  // Windows carrying the response check, and the checks they ran.
  int carriers = 0;
  int checks = 0;

  // The plain value of a parameter.
  float value(const char* id) { return processor.tree.getRawParameterValue(id)->load(); }
  // Sets a parameter to a plain value.
  void set(const char* id, float plain) { processor.set(id, plain); }
  // The audio processor that owns the parameter tree.
  juce::AudioProcessor& audioProcessor() noexcept { return processor; }

  juce::AudioProcessorValueTreeState& getParameterState() noexcept override {
    return processor.tree;
  }
  ModelKind getEffectiveModel() const noexcept override {
    return modelOfValue(processor.tree.getRawParameterValue(paramId::model)->load());
  }
  const BoardSet& getBoards() const noexcept override { return boards; }
  const EngineActivity& getEngineActivity() const noexcept override { return activity; }
  float getGainReductionDb() const noexcept override { return gainReductionDb; }
  juce::MidiKeyboardState& getKeyboardState() noexcept override { return keyboard; }
  foundation::presets::PresetManager& getPresetManager() noexcept override { return presets; }

  juce::String getAboutText() const override { return "Norva Corvel\nVersion 0.0.0\n"; }
  void carryResponseCheck(bool carried) override { carriers += carried ? 1 : -1; }
  void checkResponses() override { ++checks; }
  foundation::core::Status chooseLanguage(foundation::i18n::Language language) override {
    calls.add("language " + foundation::i18n::toCode(language));
    return foundation::core::Status::success();
  }

  PlayerState getPlayerState() const override { return player; }
  bool consumeSongFinished() noexcept override { return std::exchange(finished, false); }
  // A song of the file's name, 90 s long at 120 BPM, in the stopped player.
  foundation::core::Status loadMidiSong(const juce::File& file) override {
    calls.add("load " + file.getFileName());
    auto song = std::make_shared<MidiSong>();
    song->file = file;
    song->title = file.getFileNameWithoutExtension();
    song->lengthSeconds = 90.0;
    player.song = std::move(song);
    player.playing = false;
    player.positionSeconds = 0.0;
    return foundation::core::Status::success();
  }
  void playSong() noexcept override {
    calls.add("play");
    player.playing = true;
  }
  void pauseSong() noexcept override {
    calls.add("pause");
    player.playing = false;
  }
  void stopSong() noexcept override {
    calls.add("stop");
    player.playing = false;
    player.positionSeconds = 0.0;
  }
  void seekSong(double seconds) noexcept override {
    calls.add("seek " + juce::String(seconds, 1));
    player.positionSeconds = seconds;
  }
  void setSongSpeed(float speed) noexcept override {
    calls.add("speed " + juce::String(speed, 2));
    player.speed = speed;
  }
  void setSongLooping(bool looping) noexcept override {
    calls.add(looping ? "loop on" : "loop off");
    player.looping = looping;
  }
  void setMetronome(bool on) noexcept override {
    calls.add(on ? "metronome on" : "metronome off");
    player.metronomeOn = on;
  }
  void setMetronomeLevel(float level) noexcept override {
    calls.add("metronome level " + juce::String(level, 2));
    player.metronomeLevel = level;
  }

  const juce::Array<juce::File>& getLibrarySongs() const noexcept override { return songs; }
  const juce::StringArray& getLibraryFolders() const noexcept override { return folders; }
  bool isSingleLibraryFile(const juce::File& file) const override {
    return singleFiles.contains(file.getFullPathName());
  }
  foundation::core::Status addLibraryFolder(const juce::File& folder) override {
    calls.add("add folder " + folder.getFileName());
    folders.add(folder.getFullPathName());
    return foundation::core::Status::success();
  }
  foundation::core::Status addLibraryFile(const juce::File& file) override {
    calls.add("add file " + file.getFileName());
    singleFiles.add(file.getFullPathName());
    songs.add(file);
    return foundation::core::Status::success();
  }
  foundation::core::Status removeLibraryFolder(const juce::File& folder) override {
    calls.add("remove folder " + folder.getFileName());
    folders.removeString(folder.getFullPathName());
    return foundation::core::Status::success();
  }
  foundation::core::Status removeLibraryFile(const juce::File& file) override {
    calls.add("remove file " + file.getFileName());
    singleFiles.removeString(file.getFullPathName());
    songs.removeFirstMatchingValue(file);
    return foundation::core::Status::success();
  }
  void rescanLibrary() override { calls.add("rescan"); }

private:
  norva::testing::ScratchFolder presetFolder;
  norva::testing::TreeProcessor processor{tableLayout()};
  foundation::presets::PresetManager presets{processor.tree, presetFolder.get()};
  BoardSet boards = embeddedBoards();
  juce::MidiKeyboardState keyboard;
};

} // namespace norva::piano::testing
