// Synthesised impulse responses of the instrument body: the short "plate" response that
// stands for the soundboard and case above the modal range, and the room response whose
// length and decay follow the room size. Also the zone arrivals: delays and gains of the
// direct sound and the lid reflection of each zone at the close and far microphones.
//
// Everything here is pure. The synthesis allocates and runs FFTs (message thread only);
// zoneArrivals is cheap and allocation-free, so the audio thread may call it.
#pragma once

#include "dsp/filters/Biquad.h"
#include "piano/board/BoardData.h"
#include "piano/model/Keyboard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norva::piano {

// A stereo impulse response: left and right of equal length.
struct StereoResponse {
  std::vector<float> left;  // left channel
  std::vector<float> right; // right channel
};

// Time shape of a room response.
struct RoomShape {
  double decaySeconds = 0.5;      // s, reverberation time (T60) of the mid band
  double preDelaySeconds = 0.005; // s, time of the first reflection
  double lengthSeconds = 0.605;   // s, length of the response
};

// Arrivals of one zone at one microphone side: delays in samples of the given rate (whole at
// kReferenceRate and its multiples, the same times between samples at other rates, so that the
// comb of the close, far and lid arrivals is the same at every rate), linear gains. The lid
// pairs are 0 when the zone has no lid reflection.
struct ZoneArrival {
  double closeDelay = 0.0;    // samples, close microphone, direct path
  float closeGain = 0.0f;     // gain, close microphone, direct path
  double closeLidDelay = 0.0; // samples, close microphone, via the (fully open) lid
  float closeLidGain = 0.0f;  // gain, close microphone, via the lid
  double farDelay = 0.0;      // samples, far microphone, direct path
  float farGain = 0.0f;       // gain, far microphone, direct path
  double farLidDelay = 0.0;   // samples, far microphone, via the (fully open) lid
  float farLidGain = 0.0f;    // gain, far microphone, via the lid
};

// The stereo plate response (120 ms) of a board at a warmth of 0..1 (0.5 neutral): left is
// the plate channel with `seed`, right the one with seed + 1.
StereoResponse synthesisePlate(const BoardData& board, double warmth, double sampleRate,
                               std::uint32_t seed);

// The room shape of a room size 0..1 (clamped).
RoomShape roomShapeFor(double size) noexcept;

// The stereo room response of unit energy per channel: left is the room channel with
// `seed`, right the one with seed + 7.
StereoResponse synthesiseRoom(const RoomShape& shape, double sampleRate, std::uint32_t seed);

// Arrivals of zone 0..3 at one side for a microphone distance of 0 (close) to 1 (far); an
// out-of-range zone arrives nowhere (all zero).
ZoneArrival zoneArrivals(const BoardData& board, int zone, BoardData::Side side, double distance,
                         double sampleRate) noexcept;

// The response as a two-channel buffer (channel 0 left, channel 1 right) as long as the left
// channel; a shorter right channel is padded with silence.
juce::AudioBuffer<float> toBuffer(const StereoResponse& response);

// Building blocks of the synthesis.

// `count` uniform values in -1..1 from a MINSTD generator seeded with `seed`.
std::vector<double> whiteNoise(std::size_t count, std::uint32_t seed);

// Cookbook biquad of the given shape run over the whole signal from zero state.
std::vector<double> filtered(const std::vector<double>& signal, dsp::filters::FilterType type,
                             double sampleRate, double frequencyHz, double q);

// One channel of the plate response.
std::vector<float> plateChannel(const BoardData& board, double warmth, double sampleRate,
                                std::uint32_t seed);

// One channel of the room response.
std::vector<float> roomChannel(const RoomShape& shape, double sampleRate, std::uint32_t seed);

} // namespace norva::piano
