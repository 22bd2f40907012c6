/*
 * Turns a board record into per-model setups and then runs the board's modes in two independent
 * state banks. build derives each mode's pole, its force and tap gains, a port-to-port Gram matrix
 * and a complex bridge coupling for every key and partial. prepare builds all three setups and
 * sizes the shared state, gain and lane buffers for the largest model, so it must run before
 * select, updateGains or process. process works in stretches of 64 samples: it gathers the nonzero
 * port and knock rows as forces, lets the modal kernel accumulate per-lane microphone and port
 * sums, then folds the lanes into the outputs.
 */
#include "piano/board/Soundboard.h"

#include "dsp/MathConstants.h"
#include "dsp/Simd.h"
#include "dsp/modal/ModalKernel.h"
#include "piano/model/PianoModel.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {

using dsp::kLanes;
using dsp::load8;

namespace {

using dsp::pi;

// Samples rendered per pass over the modes (the length of the lanes).
constexpr std::size_t kChunk = 64;
// Input, port and knock rows sit kMaxSection apart, so row q starts at q * kStride.
constexpr std::size_t kStride = kMaxSection;

// The microphones read both parts of a mode, the listening ports its velocity-like part.
using BoardReadout =
    dsp::modal::ReadBoth<dsp::modal::LaneTaps<2, dsp::modal::Reading::realThenImag>,
                         dsp::modal::ImagTapList>;

// Whether a row of `count` samples holds anything but zeros.
bool anyForce(const float* row, std::size_t count) noexcept {
  // Lets process leave silent rows out of the force list, so the kernel only sums the rows that
  // actually drive the modes.
  return std::any_of(row, row + count, [](float x) { return x != 0.0f; });
}

// The listening ports' motion of `count` samples: the modes' lanes plus the direct response
// to the port forces of the same sample.
NORVA_HOT_KERNEL void finishPorts(const float* lanes, const bool* listening, const float* portGram,
                                  const float* input, std::size_t count,
                                  float* portOutput) noexcept {
  // slot counts only listening ports, in port order, which is the same order in which process
  // assigns taps; lane slot k therefore belongs to the k-th listening port.
  std::size_t slot = 0;
  for (std::size_t p = 0; p < kPorts; ++p) {
    if (!listening[p])
      continue;
    // The lanes of a slot hold kLanes partial sums per sample, so sample j starts at j * kLanes.
    const float* lane = lanes + slot++ * kChunk * kLanes;
    const float* gram = portGram + p * kPorts;
    float* out = portOutput + p * kStride;
    // Eight samples side by side, each summed as the single samples after them are.
    std::size_t j = 0;
    // Vector steps first, then a scalar tail; with count 61 that is 56 samples in steps of eight
    // and 5 single samples.
    for (; j + kLanes <= count; j += kLanes) {
      dsp::Float8 direct{};
      // A mode's acceleration is its force term minus omega squared times its displacement; the
      // tap supplies the displacement part, and the Gram row adds the force part summed over all
      // modes.
      for (std::size_t q = 0; q < kPorts; ++q)
        direct += gram[q] * load8(input + q * kStride + j);
      dsp::store8(out + j, dsp::sumLanesOf8(lane + j * kLanes) + direct);
    }
    for (; j < count; ++j) {
      float direct = 0.0f;
      for (std::size_t q = 0; q < kPorts; ++q)
        direct += gram[q] * input[q * kStride + j];
      out[j] = dsp::sumLanes(load8(lane + j * kLanes)) + direct;
    }
  }
}

} // namespace

// s runs from -0.5 to 0.5, so warmth 0.5 is flat. At warmth 1 and 250 Hz the bell gives +2 dB and
// the tilt +3 dB, 5 dB in all; at 2 kHz the result is about -1.48 dB. Frequencies below 1 Hz are
// read as 1 Hz so the logarithms stay finite.
double warmthDb(double frequencyHz, double warmth) {
  const double s = std::clamp(warmth, 0.0, 1.0) - 0.5;
  const double f = std::max(frequencyHz, 1.0);
  const double octavesFrom250 = std::log2(f / 250.0);
  return 4.0 * s * std::exp(-0.5 * octavesFrom250 * octavesFrom250) -
         3.0 * s * std::log2(f / 1000.0);
}

void Soundboard::build(Setup& setup, const BoardData& board, ModelKind kind, double sampleRate) {
  const ScaleDesign& design = scaleDesign(kind);
  // Note parameters of every key from the model's scale design, with note number k + 21 and A4
  // tuned to 440 Hz.
  std::array<NoteParameters, kKeys> notes;
  for (std::size_t k = 0; k < kKeys; ++k)
    notes[k] = computeNote(design, static_cast<int>(k) + 21, 440.0);

  const std::size_t N = board.modeCount;
  const double T = 1.0 / sampleRate;
  setup.data = &board;
  setup.modeCount = N;
  setup.poleRe.allocate(N);
  setup.poleIm.allocate(N);
  setup.portInput.allocate(kPorts * N);
  setup.portTap.allocate(kPorts * N);
  setup.knockInput.allocate(kZones * N);
  setup.bridgeCoupling.allocate(kKeys * kPartials);

  std::vector<double> omega(N), sigma(N);
  for (std::size_t m = 0; m < N; ++m) {
    omega[m] = 2.0 * pi * board.frequencyHz[m];
    // Damping by the strings: every key's strings load the mode by their impedance.
    double load = 0.0;
    for (std::size_t k = 0; k < kKeys; ++k) {
      const double shape = board.keyShapeRow(k)[m];
      load += notes[k].stringCount * std::sqrt(notes[k].tension * notes[k].linearDensity) * shape *
              shape;
    }
    // Decay rate: the mode's own loss omega / 2Q plus half the string load, scaled by the board's
    // stringLoad share.
    sigma[m] = omega[m] / (2.0 * board.q[m]) + 0.5 * board.stringLoad * load;
    const double radicand = omega[m] * omega[m] - sigma[m] * sigma[m];
    // When damping reaches the mode frequency, the radicand drops below 1 and omegaD is held at 1,
    // which keeps the square root real and the divisions below finite.
    const double omegaD = radicand >= 1.0 ? std::sqrt(radicand) : 1.0;
    // One-sample step of the damped oscillator: pole r * e^(i omegaD T).
    const double r = std::exp(-sigma[m] * T);
    setup.poleRe[m] = static_cast<float>(r * std::cos(omegaD * T));
    setup.poleIm[m] = static_cast<float>(r * std::sin(omegaD * T));
    for (std::size_t p = 0; p < kPorts; ++p) {
      const double shape = board.portShape[p][m];
      // A force sample enters a mode scaled by its port shape, the sample time and 1 / omegaD.
      setup.portInput[p * N + m] = static_cast<float>(shape * T / omegaD);
      // The tap turns a mode's displacement into its stiffness part of the acceleration, -omega
      // squared times the shape.
      setup.portTap[p * N + m] = static_cast<float>(-shape * omega[m] * omega[m]);
    }
    for (std::size_t z = 0; z < kZones; ++z)
      setup.knockInput[z * N + m] = static_cast<float>(board.knockShape[z][m] / omegaD);
  }
  // Symmetric Gram matrix of the port shapes, summed over modes; finishPorts uses it as the direct
  // acceleration per unit force.
  for (std::size_t p = 0; p < kPorts; ++p)
    for (std::size_t q = 0; q < kPorts; ++q) {
      double sum = 0.0;
      for (std::size_t m = 0; m < N; ++m)
        sum += static_cast<double>(board.portShape[p][m]) * board.portShape[q][m];
      setup.portGram[p * kPorts + q] = static_cast<float>(sum);
    }

  // Each port's high-frequency mobility is the mean over keys weighted by how much each key feeds
  // that port. A key with lower == p and blend 0.25 adds weight 0.75; a port that no key feeds
  // gets 0.
  for (std::size_t p = 0; p < kPorts; ++p) {
    double weighted = 0.0, total = 0.0;
    for (std::size_t k = 0; k < kKeys; ++k) {
      const BoardData::KeyPort& port = board.keyPorts[k];
      const double w = port.lower == static_cast<int>(p)   ? 1.0 - port.blend
                       : port.upper == static_cast<int>(p) ? port.blend
                                                           : 0.0;
      weighted += w * board.keyMobilityHigh[k];
      total += w;
    }
    setup.portMobilityHigh[p] = total != 0.0 ? static_cast<float>(weighted / total) : 0.0f;
  }

  for (std::size_t k = 0; k < kKeys; ++k) {
    const NoteParameters& note = notes[k];
    const double f0 = note.frequency, B = note.inharmonicity;
    const double Z = std::sqrt(note.tension * note.linearDensity); // string impedance
    const float* shapes = board.keyShapeRow(k);
    for (int n = 1; n <= static_cast<int>(kPartials); ++n) {
      const double fn = partialFrequency(f0, B, n);
      // Partials above Nyquist are not computed.
      if (fn > 0.5 * sampleRate)
        break;
      const double w = 2.0 * pi * fn;
      // Board mobility at the key's bridge point, summed over modes: shape squared times i w /
      // (omega_m^2 - w^2 + i 2 sigma_m w).
      std::complex<double> Y = 0.0;
      for (std::size_t m = 0; m < N; ++m) {
        const double shape = shapes[m];
        Y += shape * shape * std::complex<double>(0.0, w) /
             std::complex<double>(omega[m] * omega[m] - w * w, 2.0 * sigma[m] * w);
      }
      // Crossfade into the mobility above the modes. With a crossover of 1200 Hz, x is 0 up to 840
      // Hz, 0.5 at 1020 Hz and 1 from 1200 Hz upward.
      const double x =
          std::clamp((fn - 0.7 * board.crossoverHz) / (0.3 * board.crossoverHz), 0.0, 1.0);
      double a = 2.0 * f0 * Z * (Y.real() + x * board.keyMobilityHigh[k]);
      const double b = 2.0 * f0 * Z * Y.imag();
      const double c0 = defaultBridgeCoupling(fn);
      // Flooring a at a thousandth of the default coupling keeps the power and the ratio b / a
      // finite and positive.
      a = std::max(a, 0.001 * c0);
      // With individuality 1 the key's own coupling a is scaled by the calibration; with 0 only c0
      // times the calibration remains.
      const double re = c0 * board.couplingCalibration(note.note, n) *
                        std::pow(a / c0, board.bridgeCoupling.individuality);
      // The imaginary part keeps the ratio b / a of the mobility, limited to twice the real part
      // either way.
      const double im = std::clamp(re * b / a, -2.0 * re, 2.0 * re);
      setup.bridgeCoupling[k * kPartials + static_cast<std::size_t>(n - 1)] = {
          static_cast<float>(re), static_cast<float>(im)};
    }
  }
  setup.farCompensation = board.farLevelCompensation();
}

void Soundboard::prepare(double sampleRate) {
  std::size_t largest = 0;
  for (int kind = 0; kind < kModelCount; ++kind) {
    const auto model = static_cast<ModelKind>(kind);
    // Every model is built now, so select only switches pointers and never allocates.
    build(setups[static_cast<std::size_t>(kind)], boards[model], model, sampleRate);
    largest = std::max(largest, setups[static_cast<std::size_t>(kind)].modeCount);
  }
  for (auto* buffer : {&re0, &re1, &im0, &im1, &leftRe, &leftIm, &rightRe, &rightIm})
    buffer->allocate(dsp::padToLanes(largest));
  // Two microphone slots plus one slot for each possible listening port.
  lanes.allocate((2 + kPorts) * kChunk * kLanes);
  if (current == nullptr)
    current = &setups[0];
  // A negative distance means not set yet: updateGains then uses the close pair alone, and because
  // stored distances are clamped to 0..1, the first setPerspective call always passes its change
  // test.
  distance = -1.0f;
  reset();
}

void Soundboard::reset() noexcept {
  re0.clear();
  re1.clear();
  im0.clear();
  im1.clear();
}

void Soundboard::select(ModelKind kind) noexcept {
  current = &setups[static_cast<std::size_t>(kind)];
  // State left over from another model's modes would be meaningless for the new model, so both
  // banks are cleared.
  reset();
  updateGains();
}

void Soundboard::setPerspective(float newDistance, float newWarmth) noexcept {
  // Changes smaller than 0.002 skip the per-mode recomputation.
  if (std::abs(newDistance - distance) < 0.002f && std::abs(newWarmth - warmth) < 0.002f)
    return;
  distance = std::clamp(newDistance, 0.0f, 1.0f);
  warmth = std::clamp(newWarmth, 0.0f, 1.0f);
  updateGains();
}

void Soundboard::updateGains() noexcept {
  // leftRe is empty until prepare has allocated it.
  if (current == nullptr || current->data == nullptr || leftRe.size() == 0)
    return;
  const BoardData& board = *current->data;
  const double wClose = distance < 0.0f ? 1.0 : 1.0 - distance;
  // The far pair is scaled by farCompensation, the ratio of far to close distances summed over
  // zones and sides.
  const double wFar = distance < 0.0f ? 0.0 : distance * current->farCompensation;
  const auto& R = board.radiation;
  constexpr int close = BoardData::close, far = BoardData::far;
  constexpr int left = BoardData::left, right = BoardData::right;
  for (auto* buffer : {&leftRe, &leftIm, &rightRe, &rightIm})
    buffer->clear();
  for (std::size_t m = 0; m < current->modeCount; ++m) {
    const double f = board.frequencyHz[m];
    // Linear gain from the warmth curve plus the board's third-octave radiation correction, both
    // in dB.
    const double c = std::pow(
        10.0, (warmthDb(f, std::max(warmth, 0.0f)) + board.radiationCorrectionDb(f)) / 20.0);
    // The radiation's imaginary part goes into the Re gain and its real part into the Im gain;
    // this pairing has to stay in step with the tap order used in process.
    leftRe[m] = static_cast<float>((wClose * R[close][left].im[m] + wFar * R[far][left].im[m]) * c);
    leftIm[m] = static_cast<float>((wClose * R[close][left].re[m] + wFar * R[far][left].re[m]) * c);
    rightRe[m] =
        static_cast<float>((wClose * R[close][right].im[m] + wFar * R[far][right].im[m]) * c);
    rightIm[m] =
        static_cast<float>((wClose * R[close][right].re[m] + wFar * R[far][right].re[m]) * c);
  }
}

std::span<const std::complex<float>> Soundboard::bridgeCoupling(int keyIndex) const noexcept {
  // The key index is clamped to 0..87; current must be set, which prepare ensures.
  const auto k = static_cast<std::size_t>(std::clamp(keyIndex, 0, static_cast<int>(kKeys) - 1));
  return {current->bridgeCoupling.data() + k * kPartials, kPartials};
}

std::span<const std::complex<float>> Soundboard::bridgeCoupling(ModelKind kind,
                                                                int keyIndex) const noexcept {
  const int i = static_cast<int>(kind);
  // A kind outside the model range reads setup 0.
  const Setup& setup = setups[static_cast<std::size_t>(i >= 0 && i < kModelCount ? i : 0)];
  const auto k = static_cast<std::size_t>(std::clamp(keyIndex, 0, static_cast<int>(kKeys) - 1));
  return {setup.bridgeCoupling.data() + k * kPartials, kPartials};
}

float Soundboard::modeLevel(std::size_t m) const noexcept {
  // Magnitude of the mode's complex state over both banks.
  return std::sqrt(re0[m] * re0[m] + im0[m] * im0[m] + re1[m] * re1[m] + im1[m] * im1[m]);
}

void Soundboard::process(Bank bank, std::span<const float> inputRows, std::size_t n,
                         std::span<float> outLeft, std::span<float> outRight,
                         std::span<float> portRows, const std::array<bool, kPorts>& listening,
                         std::span<const float> knockRows) noexcept {
  // Nothing is written when the input rows are shorter than twelve full rows.
  if (current == nullptr || current->modeCount == 0 || inputRows.size() < kPorts * kMaxSection)
    return;
  const float* input = inputRows.data();
  float* portOutput = portRows.size() >= kPorts * kMaxSection ? portRows.data() : nullptr;
  const float* knock = knockRows.size() >= kZones * kMaxSection ? knockRows.data() : nullptr;
  // n never exceeds kMaxSection or the length of either output.
  n = std::min({n, kMaxSection, outLeft.size(), outRight.size()});
  // finishPorts skips non-listening ports, so their rows are zeroed here.
  if (portOutput != nullptr)
    for (std::size_t p = 0; p < kPorts; ++p)
      if (!listening[p])
        std::fill_n(portOutput + p * kMaxSection, n, 0.0f);
  const bool strings = bank == Bank::strings;
  const std::size_t modes = current->modeCount;
  // The two banks share poles and gains but keep separate state, so string and sympathetic
  // excitation ring independently.
  const dsp::modal::ModeArrays state{current->poleRe.data(), current->poleIm.data(),
                                     strings ? re0.data() : re1.data(),
                                     strings ? im0.data() : im1.data()};
  const dsp::modal::GroupRange groups{0, modes / kLanes};
  float* left = lanes.data();
  float* right = left + kChunk * kLanes;
  float* ports = right + kChunk * kLanes;
  std::array<dsp::modal::Tap, kPorts> taps{};
  std::size_t tapCount = 0;
  // Taps are assigned in port order, which is the slot order finishPorts relies on.
  if (portOutput != nullptr)
    for (std::size_t p = 0; p < kPorts; ++p)
      if (listening[p]) {
        taps[tapCount] = {current->portTap.data() + p * modes, nullptr,
                          ports + tapCount * kChunk * kLanes};
        ++tapCount;
      }

  // With n = 150 the stretches are 64, 64 and 22 samples.
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t count = std::min(kChunk, n - start);
    // The kernel writes the lanes (ringInto): they are not cleared; without modes they are.
    if (groups.size() == 0)
      std::fill_n(left, (2 + tapCount) * kChunk * kLanes, 0.0f);
    // The forces that act in this stretch, ports first, then knocks.
    std::array<dsp::modal::ForceInput, kPorts + kZones> forces{};
    std::size_t forceCount = 0;
    // Only rows that carry force in this stretch join the list, ports before knocks.
    for (std::size_t q = 0; q < kPorts; ++q)
      if (anyForce(input + q * kStride + start, count))
        forces[forceCount++] = {input + q * kStride + start, current->portInput.data() + q * modes};
    if (knock != nullptr)
      for (std::size_t z = 0; z < kZones; ++z)
        if (anyForce(knock + z * kStride + start, count))
          forces[forceCount++] = {knock + z * kStride + start,
                                  current->knockInput.data() + z * modes};

    BoardReadout readout{dsp::modal::LaneTaps<2, dsp::modal::Reading::realThenImag>(
                             {dsp::modal::Tap{leftIm.data(), leftRe.data(), left},
                              dsp::modal::Tap{rightIm.data(), rightRe.data(), right}}),
                         dsp::modal::ImagTapList{taps.data(), tapCount}};
    if (groups.size() > 0)
      dsp::modal::ringInto<dsp::modal::Turn::cosineFirst>(
          state, groups, dsp::modal::ForceListDrive{forces.data(), forceCount}, readout, count);

    // Lane sums are added into the outputs, not written over them.
    dsp::modal::addLanes(left, 1.0f, outLeft.data() + start, count);
    dsp::modal::addLanes(right, 1.0f, outRight.data() + start, count);
    if (portOutput != nullptr)
      finishPorts(ports, listening.data(), current->portGram.data(), input + start, count,
                  portOutput + start);
  }
}

} // namespace norva::piano
