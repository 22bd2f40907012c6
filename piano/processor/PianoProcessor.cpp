#include "piano/processor/PianoProcessor.h"

#include "foundation/StateChunk.h"
#include "foundation/i18n/Text.h"
#include "foundation/presets/PresetState.h"
#include "piano/documents/BoardDocuments.h"
#include "piano/midi/MidiBytes.h"
#include "piano/model/PianoModel.h"
#include "piano/processor/PianoParameters.h"
#include "piano/processor/PianoPresets.h"
#include "products/AboutPanel.h"
#include "piano/processor/ValueGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

namespace norva::piano {
namespace {

// The engine's memory is aligned for its 8-lane vectors (32 bytes).
constexpr std::size_t kEngineAlignment = std::max<std::size_t>(32, alignof(PianoEngine));

// Bytes of the longest MIDI channel message (status and two data bytes).
constexpr int kLongestChannelMessage = 3;

// The tuning's parameters: a state or preset saved before they existed plays in equal
// temperament at 440 Hz, whatever tuning was set before it was loaded.
juce::StringArray tuningParameterIds() {
  return {paramId::concertPitch, paramId::temperament, paramId::temperamentKey, paramId::stretch};
}

// Release velocity given to the engine when a message carries none (MIDI's "no velocity").
constexpr float kDefaultReleaseVelocity = 0.5f;

} // namespace

void PianoProcessor::EngineDeleter::operator()(PianoEngine* pointer) const noexcept {
  pointer->~PianoEngine();
  ::operator delete (pointer, std::align_val_t{kEngineAlignment});
}

PianoProcessor::EnginePointer PianoProcessor::makeEngine(const BoardSet& boards) {
  void* memory = ::operator new (sizeof(PianoEngine), std::align_val_t{kEngineAlignment});
  // Zero-filled first, so that nothing the constructor leaves alone (padding included)
  // depends on what the memory held before.
  std::memset(memory, 0, sizeof(PianoEngine));
  try {
    return EnginePointer(new (memory) PianoEngine(boards));
  } catch (...) {
    ::operator delete (memory, std::align_val_t{kEngineAlignment});
    throw;
  }
}

PianoProcessor::Info PianoProcessor::info() {
  Info result;
  result.name = "Norva Corvel";
  result.category = "Instrument";
  result.uniqueId = 0x4E561003;
  result.isInstrument = true;
  result.hasSidechain = false;
  result.stereoOutputs = 1;
  result.producesMidi = false;
  return result;
}

juce::AudioProcessorValueTreeState::ParameterLayout PianoProcessor::createLayout() {
  return createParameterLayout();
}

juce::File PianoProcessor::userPresetDirectory() {
  return norva::piano::userPresetDirectory();
}

PianoProcessor::PianoProcessor()
    : ProductProcessor(info(), "norva-corvel", createLayout()),
      presetManager(getParameterState(), userPresetDirectory()),
      library(MidiLibrary::defaultSettingsFile(), true), boards(embeddedBoards()),
      engine(makeEngine(boards)), body(std::make_unique<InstrumentBody>()) {
  for (std::size_t i = 0; i < parameterValues.size(); ++i) {
    parameterValues[i] = parameter(kParameterTable[i].id);
    // The default exactly as the framework stores it (snapped to the step, through the skew).
    const auto* ranged = getParameterState().getParameter(kParameterTable[i].id);
    lastGoodValues[i].store(ranged->convertFrom0to1(ranged->getDefaultValue()),
                            std::memory_order_relaxed);
  }
  soundingNotes.fill(-1);
  presetManager.setDefaultWhenAbsent(tuningParameterIds());
  library.finishScan(kLibraryWaitMs);
  registerFactoryPresets();
  startTimerHz(kTimerHz);
}

PianoProcessor::~PianoProcessor() {
  stopTimer();
}

float PianoProcessor::value(ParameterAt at) const noexcept {
  // A host can store a value that is not a number (the framework passes it on as it is):
  // such a parameter plays at its last usable value.
  const ParameterSpec& spec = kParameterTable[at.index];
  std::atomic<float>& lastGood = lastGoodValues[at.index];
  const float guarded =
      guardedValue(parameterValues[at.index]->load(std::memory_order_relaxed),
                   lastGood.load(std::memory_order_relaxed), spec.minimum, spec.maximum);
  lastGood.store(guarded, std::memory_order_relaxed);
  return guarded;
}

void PianoProcessor::prepareToPlay(double sampleRate, int maximumBlockSize) {
  // The engine designs its strings at prepare for the model and voicing it holds: the ones
  // the parameters ask for, or it would design them twice (the stored defaults are not the
  // engine's own values to the last bit).
  syncScale();
  gatherSettings();
  applyDesign();
  engine->prepare(sampleRate);
  player.prepare(sampleRate);
  outputStage.prepare(sampleRate);
  merged.ensureSize(kMergedEventBytes);
  // Keys clicked while no audio ran are not played all at once when it starts.
  keyboardQueue.discard();
  // The body renders pieces of at most 256 samples; below 64 its convolvers would work in
  // needlessly small partitions.
  body->prepare(sampleRate, std::max(maximumBlockSize, 64));
  applyParameters();
  timerCallback();
  announceParametersToLv2Host();
  prepared = true;
}

void PianoProcessor::releaseResources() {}

juce::String PianoProcessor::getAboutText() const {
  return products::AboutPanel::text(*this);
}

void PianoProcessor::reset() {
  // Before prepareToPlay nothing rings, and the parts have no buffers to clear yet.
  if (!prepared)
    return;
  engine->reset();
  body->reset();
  outputStage.reset();
  soundingNotes.fill(-1);
}

void PianoProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) {
  if (!bypassed)
    reset();
  bypassed = true;
  buffer.clear();
}

juce::StringArray PianoProcessor::getCredits() const {
  return {juce::translate("Physically modelled piano: hammers, strings, soundboard, case and room "
                          "computed sample by sample, without recorded samples.")};
}

double PianoProcessor::getTailLengthSeconds() const {
  // A long bass note with the pedal down, then the largest room.
  return 30.0;
}

void PianoProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) {
  const juce::ScopedNoDenormals noDenormals;
  const int n = buffer.getNumSamples();
  // Nothing can be rendered before prepareToPlay or without a stereo pair to render into.
  if (!prepared || buffer.getNumChannels() < 2) {
    buffer.clear();
    return;
  }

  bypassed = false;
  applyParameters();

  // The host's events at their own positions, then the on-screen keyboard's notes played
  // since the last block at its start. Only channel messages (at most 3 bytes) are taken;
  // the MIDI Tuning Standard's system exclusive messages retune keys from this block on.
  merged.clear();
  bool retuned = false;
  for (const auto event : midi) {
    if (event.numBytes <= kLongestChannelMessage)
      merged.addEvent(event.data, event.numBytes, event.samplePosition);
    else if (event.data[0] == 0xF0)
      retuned =
          keyTuner.handleSysEx({event.data, static_cast<std::size_t>(event.numBytes)}) || retuned;
  }
  if (retuned)
    applyDesign();
  keyboardQueue.drainInto(merged, 0);
  player.process(merged, n);

  blockQuiet = quietPassing;
  int done = 0;
  for (const auto event : merged) {
    const int pos = std::clamp(event.samplePosition, 0, n);
    if (pos > done) {
      renderPieces(buffer, done, pos - done);
      done = pos;
    }
    if (event.numBytes >= 1 && event.numBytes <= kLongestChannelMessage)
      handleMidi(
          juce::MidiMessage(event.data, event.numBytes, static_cast<double>(event.samplePosition)));
  }
  renderPieces(buffer, done, n - done);
  if (!blockQuiet) {
    const float peak = std::max(buffer.getMagnitude(0, 0, n), buffer.getMagnitude(1, 0, n));
    if (!(peak <= peakBeforeOutput.load(std::memory_order_relaxed)))
      peakBeforeOutput.store(peak, std::memory_order_relaxed);
  }

  // A silent block through a stage at rest stays silent: the stage only takes its settings.
  if (!(blockQuiet && outputStage.passQuiet(settings.output)))
    outputStage.process(buffer, n, settings.output);
  player.renderMetronome(buffer, n);

  if (!buffer.hasBeenCleared())
    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
      buffer.clear(channel, 0, n);
}

void PianoProcessor::renderPieces(juce::AudioBuffer<float>& buffer, int start, int count) noexcept {
  const int maximum = body->getMaximumBlockSize();
  if (maximum < 1)
    return;
  const BoardData& board = engine->getSoundboard().data();
  while (count > 0) {
    // Pieces end where the engine times a change of its own (a delayed damper release), so
    // that it happens at its sample whatever the host's block size.
    const int piece = std::min({count, maximum, static_cast<int>(engine->samplesToNextChange())});
    // Through silence (nothing sounds in the engine, nothing rings in the body) the state
    // moves on as rendering would move it, and the piece is written as silence.
    if (quietPassing && engine->isQuiet() && body->isQuiet(settings.perspective)) {
      engine->passQuiet(static_cast<std::size_t>(piece));
      body->passQuiet(buffer, start, piece, board, settings.perspective);
      quietSamples += piece;
    } else {
      const auto section = engine->renderSection(static_cast<std::size_t>(piece));
      body->process(buffer, start, piece, section, board, settings.perspective);
      blockQuiet = false;
    }
    start += piece;
    count -= piece;
  }
}

void PianoProcessor::handleMidi(const juce::MidiMessage& message) noexcept {
  // Host MIDI reaches here unchecked: a damaged message would index past the note table.
  if (!hasIntactChannelData(message))
    return;
  const bool noteMessage = message.getRawDataSize() >= 3;
  if (noteMessage && message.isNoteOn()) {
    const int key = message.getNoteNumber();
    const int sounding = key + roundHalfEven(value(paramId::transpose));
    int& entry = soundingNotes[static_cast<std::size_t>(key)];
    if (entry >= 0 && entry != sounding)
      engine->noteOff(entry, kDefaultReleaseVelocity);
    entry = sounding;
    engine->noteOn(sounding, message.getFloatVelocity());
  } else if (noteMessage && message.isNoteOff()) {
    int& entry = soundingNotes[static_cast<std::size_t>(message.getNoteNumber())];
    if (entry >= 0) {
      const float velocity = message.getFloatVelocity();
      engine->noteOff(entry, velocity > 0.0f ? velocity : kDefaultReleaseVelocity);
    }
    entry = -1;
  } else if (noteMessage && message.isController()) {
    const int controller = message.getControllerNumber();
    const int amount = message.getControllerValue();
    if (controller == 64) {
      engine->setSustainPedal(static_cast<float>(amount) / 127.0f);
    } else if (controller == 66) {
      engine->setSostenutoPedal(amount > 63);
    } else if (controller == 67) {
      engine->setUnaCorda(amount > 63);
    } else if (controller == 123 || controller == 120 || controller == 121) {
      engine->allNotesOff();
      soundingNotes.fill(-1);
    }
  }
}

void PianoProcessor::gatherSettings() noexcept {
  // Every parameter passes the guard once a block, the unbound ones too, so that each keeps
  // the last usable value a block saw.
  for (std::size_t i = 0; i < std::size(kParameterTable); ++i) {
    const float guarded = value(ParameterAt::of(i));
    if (const Binding bind = kParameterTable[i].bind)
      bind(settings, guarded);
  }
}

void PianoProcessor::applyDesign() noexcept {
  if (settings.model != engine->getModel())
    engine->setModel(settings.model);
  engine->setVoicing(settings.voicing);
  if (keyTuner.update(settings.tuning, settings.model, settings.voicing.inharmonicity))
    engine->setTuning(keyTuner.frequencies());
}

void PianoProcessor::applyParameters() noexcept {
  gatherSettings();
  applyDesign();
  engine->apply(settings.engine);
  engine->setOutputGain(1.0f);
}

void PianoProcessor::timerCallback() {
  syncScale();
  // A long scan of the library ends here, on the message thread.
  library.collectScan();
  // The body keeps its responses when a synthesis fails; it never throws.
  body->updateResponses(boards[getEffectiveModel()], static_cast<double>(value(paramId::warmth)),
                        static_cast<double>(value(paramId::roomSize)));
}

juce::String PianoProcessor::getLibraryScanStatus() const {
  if (library.isScanning())
    return juce::translate("Scanning the library...");
  return library.getScanReport().describe();
}

void PianoProcessor::carryResponseCheck(bool carried) {
  responseCheckCarriers = std::max(0, responseCheckCarriers + (carried ? 1 : -1));
  if (responseCheckCarriers > 0)
    stopTimer();
  else
    startTimerHz(kTimerHz);
}

ModelKind PianoProcessor::getEffectiveModel() const noexcept {
  return modelOfValue(value(paramId::model));
}

int PianoProcessor::soundingNoteOf(int key) const noexcept {
  if (key < 0 || key >= static_cast<int>(soundingNotes.size()))
    return -1;
  return soundingNotes[static_cast<std::size_t>(key)];
}

PlayerState PianoProcessor::getPlayerState() const {
  PlayerState state;
  state.song = player.getSong();
  state.playing = player.isPlaying();
  state.positionSeconds = player.getPositionSeconds();
  state.speed = player.getSpeed();
  state.looping = player.isLooping();
  state.metronomeOn = player.isMetronomeOn();
  state.metronomeLevel = player.getMetronomeLevel();
  return state;
}

foundation::core::Status PianoProcessor::loadMidiSong(const juce::File& file) {
  auto loaded = norva::piano::loadMidiSong(file);
  if (!loaded)
    return loaded.error();
  player.stop();
  player.setSong(std::move(loaded).value());
  return foundation::core::Status::success();
}

void PianoProcessor::useMidiLibraryFile(const juce::File& settingsFile) {
  library = MidiLibrary(settingsFile, true);
  library.finishScan(kLibraryWaitMs);
}

int PianoProcessor::getNumPrograms() {
  const auto& presets = presetManager.getPresets();
  const auto factory = std::count_if(presets.begin(), presets.end(),
                                     [](const auto& preset) { return preset.isFactory; });
  // Hosts expect at least one program.
  return std::max(1, static_cast<int>(factory));
}

int PianoProcessor::getCurrentProgram() {
  const int current = presetManager.getCurrentIndex();
  return current >= 0 && current < getNumPrograms() ? current : 0;
}

void PianoProcessor::setCurrentProgram(int index) {
  const auto& presets = presetManager.getPresets();
  if (index < 0 || index >= static_cast<int>(presets.size()) ||
      !presets[static_cast<size_t>(index)].isFactory)
    return;
  // A factory preset is embedded whole, so loading it cannot fail. Its responses are built at
  // once, as for a restored state.
  juce::ignoreUnused(presetManager.load(index));
  timerCallback();
}

const juce::String PianoProcessor::getProgramName(int index) {
  const auto& presets = presetManager.getPresets();
  if (index < 0 || index >= static_cast<int>(presets.size()) ||
      !presets[static_cast<size_t>(index)].isFactory)
    return {};
  return presets[static_cast<size_t>(index)].name;
}

void PianoProcessor::registerFactoryPresets() {
  norva::piano::registerFactoryPresets(presetManager, getParameterState());
}

juce::String PianoProcessor::getScaleName() const {
  return const_cast<PianoProcessor*>(this)->getParameterState().state.getProperty(
      scaleNameProperty);
}

foundation::core::Status PianoProcessor::loadScale(const juce::File& scale,
                                                   const juce::File& mapping) {
  const auto read = [](const juce::File& file) -> std::optional<juce::String> {
    if (!file.existsAsFile() || file.getSize() > static_cast<juce::int64>(kMostScalaBytes))
      return std::nullopt;
    juce::MemoryBlock bytes;
    if (!file.loadFileAsData(bytes))
      return std::nullopt;
    return juce::String::fromUTF8(static_cast<const char*>(bytes.getData()),
                                  static_cast<int>(bytes.getSize()));
  };
  const auto cannotRead = [](const juce::File& file) {
    return foundation::core::Error{
        foundation::core::errorCode::kFileSystem,
        foundation::i18n::format(juce::translate("Cannot read the scale file: {file}"),
                                 {{"file", file.getFileName()}})};
  };
  const auto scaleText = read(scale);
  if (!scaleText)
    return cannotRead(scale);
  juce::String mappingText;
  if (mapping != juce::File()) {
    const auto text = read(mapping);
    if (!text)
      return cannotRead(mapping);
    mappingText = *text;
  }
  return useScale(scale.getFileNameWithoutExtension(), *scaleText, mappingText);
}

foundation::core::Status PianoProcessor::useScale(const juce::String& name,
                                                  const juce::String& scaleText,
                                                  const juce::String& mappingText) {
  const std::string scl = scaleText.toStdString(), kbm = mappingText.toStdString();
  const ScalaReading reading = readScala(scl, kbm);
  if (!reading.ok) {
    // One line, in the current language: the file, the line and what is wrong there.
    juce::String line = juce::translate(juce::String(reading.errorFile));
    if (reading.errorLine > 0)
      line << ", "
           << foundation::i18n::format(juce::translate("line {number}"),
                                       {{"number", juce::String(reading.errorLine)}});
    line << ": " << juce::translate(juce::String::fromUTF8(reading.errorReason.c_str()));
    return foundation::core::Error{foundation::core::errorCode::kInvalid, line};
  }
  auto& state = getParameterState().state;
  state.setProperty(scaleNameProperty, name, nullptr);
  state.setProperty(scaleTextProperty, scaleText, nullptr);
  state.setProperty(mappingTextProperty, mappingText, nullptr);
  syncScale();
  return foundation::core::Status::success();
}

void PianoProcessor::clearScale() {
  auto& state = getParameterState().state;
  state.removeProperty(scaleNameProperty, nullptr);
  state.removeProperty(scaleTextProperty, nullptr);
  state.removeProperty(mappingTextProperty, nullptr);
  syncScale();
}

void PianoProcessor::setStateInformation(const void* data, int sizeInBytes) {
  const bool usable =
      foundation::stateFromChunk(data, sizeInBytes, getParameterState()).has_value();
  ProductProcessor::setStateInformation(data, sizeInBytes);
  if (usable)
    if (const auto xml = getXmlFromBinary(data, sizeInBytes))
      foundation::presets::defaultAbsentParameters(*xml, getParameterState(), tuningParameterIds());
  syncScale();
  // The responses the state asks for are built at once: they are in place from the next block
  // on, not from whenever the response check comes by, so that a session renders the same
  // samples every time it is played or exported.
  timerCallback();
}

void PianoProcessor::syncScale() {
  const auto& state = getParameterState().state;
  const juce::String scaleText = state.getProperty(scaleTextProperty);
  const juce::String mappingText = state.getProperty(mappingTextProperty);
  if (scaleText == syncedScaleText && mappingText == syncedMappingText)
    return;
  syncedScaleText = scaleText;
  syncedMappingText = mappingText;
  // A state saved without a scale, or with one that does not read (damaged on its way), plays
  // the temperament.
  const ScalaReading reading = scaleText.isEmpty()
                                   ? ScalaReading{}
                                   : readScala(scaleText.toStdString(), mappingText.toStdString());
  keyTuner.setScale(reading.ok ? &reading.scale : nullptr);
}

} // namespace norva::piano
