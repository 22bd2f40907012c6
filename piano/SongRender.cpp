/*
 * Renders a MIDI song offline. It builds the engine and body from the settings and waits for the
 * body's responses. It then fills 256-sample blocks, applying each event at its sample and
 * rendering the engine in pieces between events. Each piece passes through the body, and the
 * output stage finishes each block. After the last event and the song's length, a run of quiet
 * blocks ends the render early.
 */
#include "piano/SongRender.h"

#include "piano/PianoEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>

namespace norva::piano {
namespace {

// Length of the blocks the output stage finishes, samples (a host's block).
constexpr int kBlock = 256;
// The render stops once the output stayed below this peak (-100 dBFS) for kQuietSeconds.
constexpr float kQuietPeak = 1e-5f;
constexpr double kQuietSeconds = 0.1;
// Longest wait for the body's responses, s (they are built before updateResponses returns;
// this only guards against waiting forever).
constexpr double kResponseWaitSeconds = 30.0;

void apply(PianoEngine& engine, const juce::MidiMessage& message) {
  // With the library's default arguments a note-on of velocity 0 fails isNoteOn and passes
  // isNoteOff, reaching noteOff with velocity 0.5.
  if (message.isNoteOn())
    engine.noteOn(message.getNoteNumber(), message.getFloatVelocity());
  else if (message.isNoteOff())
    engine.noteOff(message.getNoteNumber(),
                   message.getVelocity() > 0 ? message.getFloatVelocity() : 0.5f);
  else if (message.isController()) {
    const int value = message.getControllerValue();
    switch (message.getControllerNumber()) {
    case 64:
      // The sustain pedal is continuous: 127 gives 1.0, 64 about 0.5.
      engine.setSustainPedal(static_cast<float>(value) / 127.0f);
      break;
    case 66:
      // Sostenuto and una corda are switches, on from 64 up.
      engine.setSostenutoPedal(value > 63);
      break;
    case 67:
      engine.setUnaCorda(value > 63);
      break;
    case 120: // all sound off
    case 121: // reset all controllers
    case 123: // all notes off
      engine.allNotesOff();
      break;
    default:
      break;
    }
  }
}

// The engine with the settings the processor would give it.
std::unique_ptr<PianoEngine> makeEngine(const SongRenderSettings& settings) {
  auto engine = std::make_unique<PianoEngine>();
  engine->setModel(settings.model);
  engine->prepare(settings.sampleRate);
  engine->setVelocityCurve(settings.velocityCurve);
  engine->setVoicing(settings.voicing);
  engine->setStereoImage(settings.perspective.width, settings.micPosition);
  engine->setPerspective(settings.perspective.micDistance, settings.warmth);
  // Unity here; the level comes from the output stage's settings.
  engine->setOutputGain(1.0f);
  engine->setBassLevel(settings.bassLevelDb);
  engine->setTrebleLevel(settings.trebleLevelDb);
  engine->setDynamics(settings.dynamics);
  engine->setActionNoise(settings.actionNoise);
  return engine;
}

} // namespace

RenderedSong renderSong(const MidiSong& song, const SongRenderSettings& settings,
                        const std::function<void(double)>& progress) {
  const double rate = settings.sampleRate;
  const int modelIndex = static_cast<int>(settings.model);
  // Written negated so a NaN rate also throws.
  if (!(rate > 0.0) || !std::isfinite(rate))
    throw std::invalid_argument("the sample rate must be positive");
  if (modelIndex < 0 || modelIndex >= kModelCount)
    throw std::invalid_argument("unknown instrument model");

  auto engine = makeEngine(settings);
  auto body = std::make_unique<InstrumentBody>();
  body->prepare(rate, kBlock);
  body->updateResponses(settings.model, static_cast<double>(settings.warmth), settings.roomSize);
  // The first block must already sound through the responses asked for.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(kResponseWaitSeconds);
  // Polls every millisecond; past 30 s the render throws rather than start without the responses.
  while (!body->responsesReady()) {
    if (std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("the body responses did not get ready");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  OutputStage output;
  output.prepare(rate);
  const BoardData& board = engine->getSoundboard().data();

  const auto sampleOf = [rate](double seconds) {
    // Floors to a sample, with negative times at 0: 0.5 s at 48 kHz is sample 24000.
    return static_cast<std::size_t>(std::max(seconds, 0.0) * rate);
  };
  const auto songSamples = static_cast<std::size_t>(std::ceil(song.lengthSeconds * rate));
  // A 10 s song with the 8 s default tail at 48 kHz allows 480000 + 384000 = 864000 samples.
  const auto maxSamples =
      songSamples + static_cast<std::size_t>(std::max(settings.maxTailSeconds, 0.0) * rate);
  const auto quietLimit = static_cast<std::size_t>(kQuietSeconds * rate);

  RenderedSong result;
  result.left.reserve(maxSamples);
  result.right.reserve(maxSamples);
  juce::AudioBuffer<float> block(2, kBlock);
  std::size_t next = 0;
  std::size_t quiet = 0;
  while (result.left.size() < maxSamples) {
    const std::size_t blockStart = result.left.size();
    const int length = static_cast<int>(std::min<std::size_t>(kBlock, maxSamples - blockStart));
    // Pieces cut at the events, as the processor renders a host block.
    int done = 0;
    while (done < length) {
      const std::size_t now = blockStart + static_cast<std::size_t>(done);
      // Every event due at or before this sample is applied; the scan stops at the first later
      // one, so events must be in time order.
      while (next < song.events.size() && sampleOf(song.events[next].seconds) <= now)
        apply(*engine, song.events[next++].message);
      int piece = length - done;
      // All events up to now were applied, so the next one lies ahead and the difference is
      // positive: now 1000 and an event at 1100 give a piece of 100.
      if (next < song.events.size())
        piece = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(piece),
                                                       sampleOf(song.events[next].seconds) - now));
      // Never more than the body takes in one call.
      piece = std::min(piece, body->getMaximumBlockSize());
      const auto section = engine->renderSection(static_cast<std::size_t>(piece));
      body->process(block, done, piece, section, board, settings.perspective);
      done += piece;
    }
    output.process(block, length, settings.output);

    const float* left = block.getReadPointer(0);
    const float* right = block.getReadPointer(1);
    result.left.insert(result.left.end(), left, left + length);
    result.right.insert(result.right.end(), right, right + length);
    // The fraction is of the longest render, so an early quiet stop ends below 1.
    if (progress)
      progress(static_cast<double>(result.left.size()) / static_cast<double>(maxSamples));
    if (next >= song.events.size() && result.left.size() >= songSamples) {
      float peak = 0.0f;
      for (int i = 0; i < length; ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
      // Any block with a louder sample restarts the count; at 48 kHz 0.1 s is 4800 samples,
      // reached after 19 quiet blocks of 256.
      quiet = peak < kQuietPeak ? quiet + static_cast<std::size_t>(length) : 0;
      if (quiet >= quietLimit)
        break;
    }
  }
  return result;
}

} // namespace norva::piano
