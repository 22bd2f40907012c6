// The instrument body: turns one engine section into what the microphones hear. The four
// zone signals reach the microphones through delays and gains (close or far, direct or via
// the lid), their sum rings through the plate response and joins the board's own output; the
// mix with the direct string sound follows the soundboard amount, then come the closed-lid
// colour, the air loss of the distance, the stereo width and the room.
#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/filters/Biquad.h"
#include "dsp/filters/OnePole.h"
#include "piano/board/BoardData.h"
#include "piano/body/BodyResponse.h"
#include "piano/body/Perspective.h"
#include "piano/body/ResponseConvolver.h"
#include "piano/engine/Section.h"
#include "piano/model/Keyboard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <mutex>
#include <optional>

namespace norva::piano {

// The body. `process`, `reset`, `updateLid` and `updateArrivals` run on the audio thread;
// `prepare` while audio is stopped; `updateResponses` on the message thread (never on the
// audio thread: it synthesises and builds convolvers).
class InstrumentBody {
public:
  // Longest piece `process` takes, samples (the engine's section length).
  static constexpr int kMaxBlock = static_cast<int>(kMaxSection);
  // Seeds of the synthesised responses.
  static constexpr std::uint32_t kPlateSeed = 1931;
  static constexpr std::uint32_t kRoomSeed = 2718;

  // The per-piece gains of a perspective (see gainsFor).
  struct Gains {
    float board = 1.0f;                          // weight of the board and plate pair
    float direct = 0.0f;                         // weight of the direct string pair
    float width = 1.0f;                          // side factor (1 leaves the image unchanged)
    float cutoffHz = 0.0f;                       // air-loss low-pass cutoff, Hz
    dsp::filters::BiquadCoefficientsF airLoss{}; // the low-pass at that cutoff
    float room = 0.0f;                           // weight of the room path
    float dry = 1.0f;                            // weight of the dry path
  };

  InstrumentBody();
  ~InstrumentBody();
  InstrumentBody(const InstrumentBody&) = delete;
  InstrumentBody& operator=(const InstrumentBody&) = delete;

  // Fixes the rate and the maximum block (at most 256), sizes every buffer and prepares the
  // convolvers. Responses synthesised for this rate stay; others are dropped (the next
  // updateResponses makes new ones).
  void prepare(double sampleRate, int maximumBlockSize);
  // Clears the lid filters, the convolvers, the delay lines and the low-pass states.
  void reset() noexcept;
  // The maximum block size fixed in prepare.
  int getMaximumBlockSize() const noexcept { return maximumBlock; }

  // Message thread: synthesises and hands over a new plate response when the rate or the
  // board changed or the warmth moved by more than 0.01, and a new room response when the
  // rate changed or the room size moved by more than 0.01. Does nothing before prepare. A
  // synthesis that fails keeps the response in use (and is not tried again for the same
  // request); nothing is thrown.
  void updateResponses(const BoardData& board, double warmth, double roomSize) noexcept;
  // Plate and room syntheses that failed since construction.
  int failedSyntheses() const noexcept { return failureCount.load(); }
  // Any thread: whether the responses asked for by the latest updateResponses are the ones
  // in use from the next process on, without a cross-fade still to run. An offline render
  // waits for this before its first block.
  bool responsesReady() const noexcept;
  // Plate responses synthesised since construction.
  int platesSynthesised() const noexcept { return plateCount.load(); }
  // Room responses synthesised since construction.
  int roomsSynthesised() const noexcept { return roomCount.load(); }

  // Moves the lid towards a target opening by at most samples / (0.3 fs) and redesigns the
  // lid filters when it moved by 0.004 or more since their last design.
  void updateLid(float target, int samples) noexcept;
  // Recomputes the zone arrivals when the board changed or the distance moved by 0.002 or
  // more.
  void updateArrivals(const BoardData& board, float distance) noexcept;

  // Audio thread: whether a silent section would come out as silence and change nothing but
  // the lid's glide and the convolvers' quiet counts: the zone delay lines hold only silence,
  // both convolvers rest, and the lid and air-loss filters are at rest.
  bool isQuiet(const Perspective& perspective) const noexcept;
  // Audio thread: when isQuiet, writes `count` samples of silence into channels 0 and 1 of
  // `buffer` from `start` on and moves the state on as process would for a silent section.
  void passQuiet(juce::AudioBuffer<float>& buffer, int start, int count, const BoardData& board,
                 const Perspective& perspective) noexcept;

  // Writes `count` samples into channels 0 and 1 of `buffer` from `start` on, from the
  // engine's section of the same length.
  void process(juce::AudioBuffer<float>& buffer, int start, int count, const Section& section,
               const BoardData& board, const Perspective& perspective) noexcept;

  // The gains of a perspective at a sample rate, with the lid's width factor.
  static Gains gainsFor(const Perspective& perspective, double sampleRate,
                        float lidWidthFactor) noexcept;

  // Lid position now (0 closed, 1 open).
  float getLidPosition() const noexcept { return lidPosition; }
  // Broadband gain of the lid.
  float getLidGain() const noexcept { return lidGain; }
  // Width factor of the lid.
  float getLidWidthFactor() const noexcept { return lidWidth; }
  // Lid filter 0 (1600 Hz shelf), 1 (5000 Hz shelf) or 2 (280 Hz peak) of the left channel.
  const dsp::filters::BiquadCoefficientsF& getLidFilter(int index) const noexcept {
    return lidFilters[static_cast<std::size_t>(index)];
  }

private:
  // One tap of the zone mix: zone, delay in samples and gain.
  struct Tap {
    int zone = 0;
    int delay = 0;
    float gain = 0.0f;
  };
  // Taps of the windowed sinc that reads an arrival falling between samples, and the delay
  // every path of the body takes at rates where arrivals do (the sinc's reach into the past).
  static constexpr int kFractionTaps = 12;
  static constexpr int kFractionLatency = kFractionTaps / 2;
  static constexpr std::size_t kTapsPerSide = kZones * 4 * kFractionTaps;

  void designLid() noexcept;
  void processPiece(float* out0, float* out1, const Section& section, std::size_t offset, int count,
                    const BoardData& board, const Perspective& perspective) noexcept;
  void mixZones(const Section& section, std::size_t offset, int count) noexcept;
  // Adds the taps of one arrival (delay in samples, possibly between samples) of a zone.
  void addTaps(std::size_t side, int& count, int zone, double delay, float gain) noexcept;
  // The `count` samples of `signal` delayed by `latency` samples, through the history of
  // channel 0..3 (board left, board right, direct left, direct right).
  const float* delayed(std::size_t channel, const float* signal, int count) noexcept;

  // Zone delay lines, one after the other, each lineLength long, and the shared write index.
  dsp::AlignedBuffer<float> lines;
  int lineLength = 1;
  // The longest tap delay plus one, samples.
  int delayCapacity = 1;
  int writeIndex = 0;
  // Silent samples written into the lines in a row (capped at delayCapacity: all silent).
  int silentRun = 0;
  // Arrivals of every zone at the left and right side, and the taps with a gain made of them.
  std::array<std::array<ZoneArrival, 2>, kZones> arrivals{};
  std::array<std::array<Tap, kTapsPerSide>, 2> taps{};
  std::array<int, 2> tapCount{};
  // Samples every path is delayed by at this rate: 0 where every arrival is a whole sample,
  // else kFractionLatency; the last samples of the board and direct signals for that delay,
  // and the scratch the delayed signals are read from.
  int latency = 0;
  std::array<std::array<float, kFractionLatency>, 4> latencyHistory{};
  dsp::AlignedBuffer<float> latencyScratch;
  // The board and distance the arrivals were computed for.
  const BoardData* arrivalBoard = nullptr;
  float arrivalDistance = -1.0f;
  // The plate and room convolvers.
  ResponseConvolver plate;
  ResponseConvolver room;
  // Scratch pairs: the plate path and the room path (left block, then right block).
  dsp::AlignedBuffer<float> plateScratch;
  dsp::AlignedBuffer<float> roomScratch;
  // Air-loss low-pass per channel and its gain coefficient.
  std::array<dsp::filters::BiquadStateF, 2> lowPass{};
  dsp::filters::BiquadCoefficientsF airLoss{};
  // Lid filters: 1600 Hz shelf, 5000 Hz shelf, 280 Hz peak; their states per channel.
  std::array<dsp::filters::BiquadCoefficientsF, 3> lidFilters{};
  std::array<std::array<dsp::filters::BiquadStateF, 3>, 2> lidStates{};
  float lidPosition = 1.0f;
  float lidDesigned = -1.0f;
  float lidGain = 1.0f;
  float lidWidth = 1.0f;
  double sampleRate = 0.0;
  int maximumBlock = 0;
  int scratchStride = 0;
  // What the loaded responses were made for (message side only).
  const BoardData* responseBoard = nullptr;
  double responseWarmth = 0.0;
  double responseRoomSize = 0.0;
  double responseRate = 0.0;
  std::mutex responseMutex; // message side only: prepare against updateResponses
  std::atomic<int> plateCount{0};
  std::atomic<int> roomCount{0};
  std::atomic<int> failureCount{0};
  // The last requests whose synthesis failed (message side only), not tried again.
  struct Request {
    const BoardData* board = nullptr; // plate only
    double value = 0.0;               // warmth (plate) or room size (room)
    double rate = 0.0;                // sample rate
    bool sameAs(const Request& other) const noexcept;
  };
  std::optional<Request> failedPlate;
  std::optional<Request> failedRoom;
};

} // namespace norva::piano
