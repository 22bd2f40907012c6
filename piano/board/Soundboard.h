// The modal soundboard: string forces at 12 bridge ports drive N damped modes, four
// microphones hear them, and the board tells each key's strings how it loads them.
#pragma once

#include "dsp/AlignedBuffer.h"
#include "piano/board/BoardData.h"
#include "piano/model/Keyboard.h"
#include "piano/model/ModelKind.h"

#include <array>
#include <complex>
#include <cstddef>
#include <span>

namespace norva::piano {

// The warmth tone curve in dB: 0.5 is flat, 1 adds a bell at 250 Hz and tilts down above 1 kHz.
double warmthDb(double frequencyHz, double warmth);

// Modal model of the soundboard with two independent state banks.
class Soundboard {
public:
  // Partials per key (the ports, zones, keys and the longest block, kMaxSection, are those of
  // the keyboard; the input rows are kMaxSection long).
  static constexpr std::size_t kPartials = 128;

  // Everything that depends on the model and the sample rate.
  struct Setup {
    const BoardData* data = nullptr;               // the model's board (not owned)
    std::size_t modeCount = 0;                     // N
    dsp::AlignedBuffer<float> poleRe;              // N, per-sample pole r*cos(theta)
    dsp::AlignedBuffer<float> poleIm;              // N, r*sin(theta)
    dsp::AlignedBuffer<float> portInput;           // 12 x N, force-to-state gain
    dsp::AlignedBuffer<float> portTap;             // 12 x N, displacement-to-acceleration gain
    std::array<float, kPorts * kPorts> portGram{}; // direct acceleration per unit force
    dsp::AlignedBuffer<float> knockInput;          // 4 x N, knock-to-state gain
    std::array<float, kPorts> portMobilityHigh{};  // high-frequency mobility per port
    dsp::AlignedBuffer<std::complex<float>> bridgeCoupling; // 88 x 128 per key and partial
    double farCompensation = 1.0; // level compensation of the far microphones
  };

  // Which of the two state banks a call drives.
  enum class Bank : int { strings = 0, sympathetic = 1 };

  // A soundboard that plays the given boards (kept by the caller).
  explicit Soundboard(const BoardSet& boardSet) noexcept : boards(boardSet) {}

  // Fills one setup for a model's board and scale design at a sample rate.
  static void build(Setup& setup, const BoardData& board, ModelKind kind, double sampleRate);

  // Builds the setups of all three models; selects the small grand if none is selected.
  void prepare(double sampleRate);
  // Silences both banks.
  void reset() noexcept;
  // Switches to a model's setup, silences the board and recomputes the gains.
  void select(ModelKind kind) noexcept;
  // Microphone distance (0 close .. 1 far) and warmth (0..1, 0.5 neutral).
  void setPerspective(float distance, float warmth) noexcept;
  // Recomputes the microphone gains of the current setup.
  void updateGains() noexcept;

  // The current model's board.
  const BoardData& data() const noexcept { return *current->data; }
  // The 128 bridge couplings of a key (index 0..87) in the current model.
  std::span<const std::complex<float>> bridgeCoupling(int keyIndex) const noexcept;
  // The same in any model; unchanged from one prepare to the next, so other threads may read
  // it while the audio thread plays.
  std::span<const std::complex<float>> bridgeCoupling(ModelKind kind, int keyIndex) const noexcept;
  // High-frequency mobility of a port.
  float portMobilityHigh(std::size_t port) const noexcept {
    return current->portMobilityHigh[port];
  }
  // Vibration level of a mode over both banks.
  float modeLevel(std::size_t mode) const noexcept;
  // The current model's setup.
  const Setup& setup() const noexcept { return *current; }
  // Microphone gains of a mode: left on the real part, left on the imaginary part, right on
  // the real part, right on the imaginary part.
  std::array<float, 4> gains(std::size_t mode) const noexcept {
    return {leftRe[mode], leftIm[mode], rightRe[mode], rightIm[mode]};
  }
  // Number of modes of the current model.
  std::size_t modeCount() const noexcept { return current != nullptr ? current->modeCount : 0; }

  // Runs n samples (n <= 256) of one bank: input is 12 rows of 256 port forces; the
  // microphone signals are added into outLeft/outRight; portOutput (12 rows of 256, or empty
  // for none) receives the listening ports' acceleration; knock (4 rows of 256, or empty for
  // none) excites the zones. A block shorter than its rows is ignored.
  void process(Bank bank, std::span<const float> input, std::size_t n, std::span<float> outLeft,
               std::span<float> outRight, std::span<float> portOutput,
               const std::array<bool, kPorts>& listening, std::span<const float> knock) noexcept;

private:
  BoardSet boards;
  std::array<Setup, kModelCount> setups;
  Setup* current = nullptr;
  // State lists sized for the largest model: bank 0 and 1 real parts, then imaginary parts.
  dsp::AlignedBuffer<float> re0, re1, im0, im1;
  // Microphone gains applied to the real and the imaginary part, left and right.
  dsp::AlignedBuffer<float> leftRe, leftIm, rightRe, rightIm;
  // Per-sample lanes of one stretch of 64 samples: left and right microphones, then one per
  // listening port.
  dsp::AlignedBuffer<float> lanes;
  float distance = -1.0f;
  float warmth = 0.5f;
};

} // namespace norva::piano
