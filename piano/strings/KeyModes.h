// The designed modes of one key: what a stroke of a silent key installs in its strings.
#pragma once

#include "dsp/AlignedBuffer.h"
#include "piano/model/PianoModel.h"

#include <complex>
#include <cstddef>
#include <cstdint>
#include <span>

namespace norva::piano {

// Everything about a key's modes that follows from its note design, the voicing, the board's
// bridge coupling and partial levels and the sample rate, and nothing that follows from a
// stroke: so it can be built ahead of time, off the audio thread, and copied in at a stroke.
struct KeyModes {
  // Most partials built per key.
  static constexpr std::size_t kMaxPartials = 128;
  // Most modes: three strings and one companion per partial.
  static constexpr std::size_t kMaxModes = 512;

  // Bytes the arrays take in a block (see placeIn) with room for `modes` modes.
  static std::size_t storageBytes(std::size_t modes = kMaxModes) noexcept;
  // Allocates every array at capacity in one block of its own, zero-filled so that all of it
  // is in memory before the audio thread designs or copies modes into it (not on the audio
  // thread).
  void allocate();
  // Lays every array over the next storageBytes(modes) bytes of `block`, uninitialised, with
  // room for `modes` modes (a multiple of 8): for modes that are designed or copied in before
  // anything reads them (a design writes every value that is read).
  void placeIn(dsp::AlignedBlock& block, std::size_t modes = kMaxModes) noexcept;
  // Copies another design's modes (both allocated); copies only the lanes in use.
  void assign(const KeyModes& other) noexcept;

  std::size_t modeCount = 0;
  std::size_t paddedCount = 0; // modeCount rounded up to whole 8-lane groups
  int stringCount = 1;
  double companionLevel = 0.0;
  double damperRate = 0.0;
  double glideCoefficient = 0.0;

  dsp::AlignedBuffer<std::complex<double>> poles;     // continuous poles, without damper
  dsp::AlignedBuffer<double> damperWeight;            // the damper's share per mode
  dsp::AlignedBuffer<std::complex<double>> eigen;     // kMaxModes x 3, row per mode
  dsp::AlignedBuffer<std::complex<double>> eigenNorm; // v^T v of each eigenvector
  dsp::AlignedBuffer<double> partialLevel;            // per partial
  dsp::AlignedBuffer<float> partialTap;               // per partial
  dsp::AlignedBuffer<std::uint16_t> partialIndex;
  dsp::AlignedBuffer<std::uint8_t> companion;
  dsp::AlignedBuffer<float> outputIm, outputRe, glideWeight, phaseStep;
  dsp::AlignedBuffer<float> restRe, restIm;                 // per-sample poles, damper lifted
  dsp::AlignedBuffer<float> inputRe, inputIm, tapIm, tapRe; // weights with every string struck
  // Logarithms of the rest poles (restRe, restIm as complex doubles; 0 for a zero pole), from
  // which a contact takes its sub-step poles; only where hasRestLogs.
  dsp::AlignedBuffer<std::complex<double>> restLog;
  bool hasRestLogs = false;

private:
  // Calls f(array, capacity) for every array with room for `modes` modes, in the order they
  // lie in storage.
  template <typename F> void forEachArray(std::size_t modes, F&& f);

  dsp::AlignedBlock storage; // after allocate; empty when placed in another block
};

// Tables the logarithms of the design's rest poles (restLog), so that a stroke of a silent key
// takes its sub-step poles without a complex logarithm per mode.
void tableRestLogs(KeyModes& modes) noexcept;

// The per-sample pole of a continuous pole under a damper engagement 0..1.
std::complex<double> dampedPole(std::complex<double> lambda, double damperWeight, double engagement,
                                double damperRate, double sampleTime) noexcept;

// Input and tap weights of mode j with `struck` of the design's strings struck.
void strikeWeights(const KeyModes& modes, std::size_t j, int struck, double sampleTime,
                   float& inputRe, float& inputIm, float& tapIm, float& tapRe) noexcept;

// Designs all modes of one note (coupling and levels may be shorter than the partial list).
void designKeyModes(KeyModes& modes, double sampleTime, const NoteParameters& note,
                    const Voicing& voicing, std::span<const double> detuneCents,
                    std::span<const std::complex<float>> bridgeCoupling,
                    std::span<const float> partialLevels) noexcept;

} // namespace norva::piano
