#include "piano/body/BodyResponse.h"

#include "dsp/resample/BandLimited.h"
#include "piano/board/Soundboard.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>

namespace norva::piano {

namespace {

using dsp::filters::FilterType;
using Complex = juce::dsp::Complex<float>;

// MINSTD modulus minus one: the number of distinct draws (1 .. 2^31 - 2).
constexpr double kDrawSpan = 2147483646.0;

// The responses' noise is drawn and shaped at the reference rate. At any other rate the shaped
// noise is read at that rate (band-limited), so that every rate hears the same plate and room,
// partial by partial: filters designed anew at each rate would differ near the top of the band,
// and the noise drawn a sample at a time would be another noise.
constexpr double kNoiseRate = kReferenceRate;

// A MINSTD generator (multiplier 48271, modulus 2^31 - 1) seeded with seed mod (2^31 - 1), or
// 1 when that is 0, turned into uniform values by pairs of draws.
class UniformSource {
public:
  explicit UniformSource(std::uint32_t seed) : generator(seed % std::minstd_rand::modulus) {}

  // A uniform value in 0..1 (1 excluded) from two successive draws d1, d2:
  // ((d1 - 1) + (d2 - 1) * 2147483646) / 2147483646^2. The numerator is formed exactly in
  // integers (it stays below 2^62), so the value does not depend on how the compiler contracts
  // floating-point expressions.
  double next() {
    const std::uint64_t d1 = generator();
    const std::uint64_t d2 = generator();
    const std::uint64_t numerator = (d1 - 1) + (d2 - 1) * std::uint64_t{2147483646};
    const double t = static_cast<double>(numerator) / (kDrawSpan * kDrawSpan);
    return t >= 1.0 ? std::nextafter(1.0, 0.0) : t;
  }

  // A uniform value in -1..1.
  double nextNoise() { return 2.0 * next() - 1.0; }

private:
  std::minstd_rand generator; // the standard engine is exactly MINSTD with this seeding rule
};

// Throws std::invalid_argument unless the sample rate is positive and finite.
void requireRate(double sampleRate) {
  if (!(sampleRate > 0.0) || !std::isfinite(sampleRate))
    throw std::invalid_argument("body response: the sample rate must be positive and finite");
}

// Whole samples in `seconds` at `sampleRate` (floor), 0 for anything below one sample.
std::size_t samplesIn(double seconds, double sampleRate) {
  const double samples = std::floor(seconds * sampleRate);
  if (!(samples >= 1.0))
    return 0;
  // About 5.8 hours at 48 kHz: no response is that long; guards the conversion below.
  if (samples > 1.0e9)
    throw std::length_error("body response: the response would be too long");
  return static_cast<std::size_t>(samples);
}

// Sum of squares.
double energyOf(const std::vector<double>& signal) {
  double energy = 0.0;
  for (const double x : signal)
    energy += x * x;
  return energy;
}

// Plate step: the third-octave bands of decaying noise above the modal range, summed.
std::vector<double> plateBands(const BoardData& board, const std::vector<double>& noise,
                               double sampleRate) {
  std::vector<double> sum(noise.size(), 0.0);
  // The highest mode sets the loss factor the bands continue from.
  if (board.frequencyHz.empty() || board.q.empty() || !(board.q.back() > 0.0))
    return sum;
  const double fTop = board.frequencyHz.back();
  const double qTop = board.q.back();
  const double topBand = std::min(0.45 * sampleRate, 16000.0);
  std::vector<double> band(noise.size());
  // 16 third-octave bands, 500 Hz (j = -3) to 16 kHz (j = 12).
  for (int j = -3; j <= 12; ++j) {
    const double fc = 1000.0 * std::exp2(static_cast<double>(j) / 3.0);
    if (fc < 0.7 * board.crossoverHz || fc > topBand)
      continue;
    // Above the highest mode the loss factor grows by 0.006 per kHz (radiation and air losses
    // rise with frequency).
    double eta = 1.0 / qTop;
    if (fc > fTop)
      eta += (fc - fTop) * 0.006 / 1000.0;
    // T60 of a resonance at fc with loss factor eta is ln(1000) / (pi fc eta), ln(1000) = 6.91;
    // held between 4 ms and the plate's length.
    const double t60 = std::clamp(6.91 / (std::numbers::pi * fc * eta), 0.004, 0.12);
    // q = 4.32 is the q of a third-octave band (-3 dB points one third of an octave apart).
    std::copy(noise.begin(), noise.end(), band.begin());
    dsp::filters::filterInPlace(band,
                                dsp::filters::design(FilterType::bandPass, sampleRate, fc, 4.32));
    const double level = 1.0 / std::sqrt(t60);
    const double rate = sampleRate * t60;
    for (std::size_t k = 0; k < band.size(); ++k)
      sum[k] += level * std::exp(-6.91 * static_cast<double>(k) / rate) * band[k];
  }
  return sum;
}

// The signal in single precision.
std::vector<float> toFloats(const std::vector<double>& signal) {
  std::vector<float> out(signal.size());
  std::transform(signal.begin(), signal.end(), out.begin(),
                 [](double x) { return static_cast<float>(x); });
  return out;
}

// The minimum-phase filter whose magnitude is the board's radiation correction plus the
// warmth curve, as a spectrum at the FFT length of one plate (the power of two at or above
// twice the plate, so the filter's own ring does not fold back onto the start). Made once per
// stereo plate and applied to both channels.
class Colouring {
public:
  Colouring(const BoardData& board, double warmth, double sampleRate, std::size_t length)
      : order(orderFor(length)), size(std::size_t{1} << order), fft(order), filter(size),
        work(size), spectrum(size) {
    const std::size_t half = size / 2;
    // Log magnitude (H floored at -120 dB), mirrored about Nyquist.
    for (std::size_t k = 0; k <= half; ++k) {
      const double f = static_cast<double>(k) * sampleRate / static_cast<double>(size);
      const double h =
          std::pow(10.0, (warmthDb(f, warmth) + board.radiationCorrectionDb(f)) / 20.0);
      work[k] = Complex(static_cast<float>(std::log(std::max(h, 1.0e-6))), 0.0f);
      if (k > 0 && k < half)
        work[size - k] = work[k];
    }
    fft.perform(work.data(), filter.data(), true);
    // Real cepstrum folded onto positive quefrencies: that makes the spectrum minimum phase.
    for (std::size_t k = 1; k < half; ++k)
      filter[k] *= 2.0f;
    std::fill(filter.begin() + static_cast<std::ptrdiff_t>(half) + 1, filter.end(), Complex());
    fft.perform(filter.data(), work.data(), false);
    std::transform(work.begin(), work.end(), filter.begin(),
                   [](const Complex& value) { return std::exp(value); });
  }

  // Filters the signal in place (it must be the length the colouring was made for or
  // shorter): multiply the spectrum of the zero-padded signal by the filter and keep the
  // first samples of the result.
  void apply(std::vector<double>& signal) {
    std::fill(work.begin(), work.end(), Complex());
    for (std::size_t k = 0; k < signal.size(); ++k)
      work[k] = Complex(static_cast<float>(signal[k]), 0.0f);
    fft.perform(work.data(), spectrum.data(), false);
    for (std::size_t k = 0; k < size; ++k)
      spectrum[k] *= filter[k];
    fft.perform(spectrum.data(), work.data(), true);
    for (std::size_t k = 0; k < signal.size(); ++k)
      signal[k] = static_cast<double>(work[k].real());
  }

private:
  // log2 of the FFT length: 2 below two samples, else at least 4 and at least twice the
  // length.
  static int orderFor(std::size_t length) {
    if (length < 2)
      return 1;
    int order = 2;
    while ((std::size_t{1} << order) < 2 * length)
      ++order;
    return order;
  }

  int order;
  std::size_t size;
  juce::dsp::FFT fft;
  std::vector<Complex> filter;   // the colouring filter's spectrum
  std::vector<Complex> work;     // scratch of the transforms
  std::vector<Complex> spectrum; // scratch: the spectrum being filtered
};

// Length of a plate: 120 ms, enough for its bands to fall 60 dB at the longest allowed T60.
std::size_t plateLength(double sampleRate) {
  return samplesIn(0.12, sampleRate);
}

// Throws std::invalid_argument for a sample rate or warmth the plate cannot be made for.
void requirePlateInputs(double sampleRate, double warmth) {
  requireRate(sampleRate);
  if (!std::isfinite(warmth))
    throw std::invalid_argument("plate response: the warmth must be finite");
}

// One plate channel, coloured with the given filter.
std::vector<float> colouredPlate(const BoardData& board, double sampleRate, std::uint32_t seed,
                                 Colouring& colouring) {
  const std::size_t length = plateLength(sampleRate);
  // At most 95 % reverberant: the direct part always carries some energy.
  const double share = std::clamp(board.reverberantShare, 0.0, 0.95);

  // The reverberant part: band noise shaped at the noise rate, scaled to hold the share of the
  // energy there. At another rate it is read at that rate and weighted by kNoiseRate / rate, so
  // that it keeps its gain in every band beside the direct part (one sample, the same gain at
  // every rate).
  std::vector<double> plate =
      plateBands(board, whiteNoise(plateLength(kNoiseRate), seed), kNoiseRate);
  const double energy = energyOf(plate);
  double scale = energy > 0.0 ? std::sqrt(share / energy) : 0.0;
  if (sampleRate != kNoiseRate) {
    plate = dsp::resample::resampled(plate, kNoiseRate, sampleRate, length);
    scale *= kNoiseRate / sampleRate;
  }
  for (double& x : plate)
    x *= scale;
  if (length > 0)
    plate[0] += std::sqrt(1.0 - share);

  // Fourth-order high-pass: the modal soundboard covers everything below the crossover.
  // 0.707: Butterworth q, the two sections together fall 6 dB at the crossover.
  const auto highPass =
      dsp::filters::design(FilterType::highPass, sampleRate, board.crossoverHz, 0.707);
  dsp::filters::filterInPlace(plate, highPass);
  dsp::filters::filterInPlace(plate, highPass);

  colouring.apply(plate);

  // Raised-cosine fade over the last sixth, ending at 0.
  if (length >= 6) {
    const std::size_t fade = length / 6;
    for (std::size_t k = 0; k < fade; ++k)
      plate[length - 1 - k] *= 0.5 - 0.5 * std::cos(static_cast<double>(k) * std::numbers::pi /
                                                    static_cast<double>(fade));
  }
  return toFloats(plate);
}

} // namespace

std::vector<double> whiteNoise(std::size_t count, std::uint32_t seed) {
  UniformSource source(seed);
  std::vector<double> noise(count);
  for (double& value : noise)
    value = source.nextNoise();
  return noise;
}

std::vector<double> filtered(const std::vector<double>& signal, FilterType type, double sampleRate,
                             double frequencyHz, double q) {
  return dsp::filters::filtered(signal, type, sampleRate, frequencyHz, q);
}

std::vector<float> plateChannel(const BoardData& board, double warmth, double sampleRate,
                                std::uint32_t seed) {
  requirePlateInputs(sampleRate, warmth);
  Colouring colouring(board, warmth, sampleRate, plateLength(sampleRate));
  return colouredPlate(board, sampleRate, seed, colouring);
}

StereoResponse synthesisePlate(const BoardData& board, double warmth, double sampleRate,
                               std::uint32_t seed) {
  requirePlateInputs(sampleRate, warmth);
  // Both channels share the colouring; only their noise differs.
  Colouring colouring(board, warmth, sampleRate, plateLength(sampleRate));
  StereoResponse response;
  response.left = colouredPlate(board, sampleRate, seed, colouring);
  response.right = colouredPlate(board, sampleRate, seed + 1, colouring);
  return response;
}

RoomShape roomShapeFor(double size) noexcept {
  const double s = std::isnan(size) ? 0.0 : std::clamp(size, 0.0, 1.0);
  RoomShape shape;
  // A small room rings 0.5 s, the largest hall 3.5 s.
  shape.decaySeconds = 0.5 + 3.0 * s;
  // First reflection after 5 ms (about 1.7 m of extra path) up to 30 ms (about 10 m).
  shape.preDelaySeconds = 0.005 + 0.025 * s;
  // Long enough for the mid band to fall by about 70 dB; never beyond 4.5 s.
  shape.lengthSeconds = std::min(1.2 * shape.decaySeconds + shape.preDelaySeconds, 4.5);
  return shape;
}

namespace {

// Adds the twelve early reflections of a room channel to `room` (as long as the response).
void addReflections(std::vector<double>& room, const RoomShape& shape, double sampleRate,
                    std::uint32_t seed) {
  const double preDelay = shape.preDelaySeconds;
  // Twelve early reflections within 50 ms of the first, fading with a 30 ms time constant,
  // alternating in sign at random.
  UniformSource reflections(seed ^ 0x5EEDu);
  for (int r = 0; r < 12; ++r) {
    const double tau = preDelay + 0.05 * reflections.next();
    const double index = std::floor(tau * sampleRate);
    const double sign = reflections.next() < 0.5 ? -0.6 : 0.6;
    if (index < static_cast<double>(room.size()))
      room[static_cast<std::size_t>(index)] += sign * std::exp(-(tau - preDelay) / 0.03);
  }
}

// Adds the late tail of a room channel to `room` (as long as the response).
void addTail(std::vector<double>& room, const RoomShape& shape, double sampleRate,
             std::uint32_t seed) {
  const double decay = shape.decaySeconds;
  const std::size_t length = room.size();
  const std::size_t preDelaySamples = samplesIn(shape.preDelaySeconds, sampleRate);
  // Late tail: three bands of one noise (crossovers 500 Hz and 4 kHz, Butterworth q) with
  // their own decays. The noise and both filters run in one pass from sample 0.
  UniformSource noise(seed);
  const auto lowPass = dsp::filters::design(FilterType::lowPass, sampleRate, 500.0, 0.707);
  const auto highPass = dsp::filters::design(FilterType::highPass, sampleRate, 4000.0, 0.707);
  dsp::filters::BiquadState lowState, highState;
  // The tail starts 8 ms after the first reflection and fades in over 15 ms.
  const std::size_t start = std::min(length, preDelaySamples + samplesIn(0.008, sampleRate));
  const std::size_t rise = samplesIn(0.015, sampleRate);
  // The low band rings 1.25 times, the high band 0.45 times as long as the mid band.
  const double lowRate = 1.25 * decay * sampleRate;
  const double midRate = decay * sampleRate;
  const double highRate = 0.45 * decay * sampleRate;
  for (std::size_t i = 0; i < length; ++i) {
    const double n = noise.nextNoise();
    const double low = lowState.process(n, lowPass);
    const double high = highState.process(n, highPass);
    if (i < start)
      continue;
    const double k = static_cast<double>(i - start);
    const double fadeIn = i - start < rise ? k / static_cast<double>(rise) : 1.0;
    const double mid = n - low - high;
    room[i] += 0.12 * std::exp(-6.91 * k / lowRate) * fadeIn * low;
    room[i] += 0.12 * std::exp(-6.91 * k / midRate) * fadeIn * mid;
    room[i] += 0.1 * std::exp(-6.91 * k / highRate) * fadeIn * high;
  }
}

// One room channel, summed in `room` (resized; its earlier contents do not matter, so the
// two channels of a stereo room share it).
std::vector<float> roomChannel(const RoomShape& shape, double sampleRate, std::uint32_t seed,
                               std::vector<double>& room) {
  requireRate(sampleRate);
  const double decay = shape.decaySeconds;
  const double preDelay = shape.preDelaySeconds;
  if (!(decay > 0.0) || !std::isfinite(decay) || !(preDelay >= 0.0) || !std::isfinite(preDelay) ||
      !std::isfinite(shape.lengthSeconds))
    throw std::invalid_argument("room response: the decay must be positive, the pre-delay "
                                "non-negative and both finite");
  const std::size_t length = samplesIn(shape.lengthSeconds, sampleRate);
  // Unit energy at the noise rate.
  room.assign(samplesIn(shape.lengthSeconds, kNoiseRate), 0.0);
  addReflections(room, shape, kNoiseRate, seed);
  std::vector<double> tail;
  if (sampleRate == kNoiseRate) {
    addTail(room, shape, kNoiseRate, seed);
  } else {
    tail.assign(room.size(), 0.0);
    addTail(tail, shape, kNoiseRate, seed);
    for (std::size_t i = 0; i < room.size(); ++i)
      room[i] += tail[i];
  }
  const double energy = energyOf(room);
  const double scale = energy > 0.0 ? 1.0 / std::sqrt(energy) : 0.0;
  if (sampleRate != kNoiseRate) {
    // The tail shaped at the noise rate, read at this one and weighted by kNoiseRate / rate so
    // that it keeps its gain beside the reflections, which are single samples at every rate.
    room = dsp::resample::resampled(tail, kNoiseRate, sampleRate, length);
    for (double& x : room)
      x *= kNoiseRate / sampleRate;
    addReflections(room, shape, sampleRate, seed);
  }
  std::vector<float> out(length);
  for (std::size_t i = 0; i < length; ++i)
    out[i] = static_cast<float>(room[i] * scale);
  return out;
}

} // namespace

std::vector<float> roomChannel(const RoomShape& shape, double sampleRate, std::uint32_t seed) {
  std::vector<double> room;
  return roomChannel(shape, sampleRate, seed, room);
}

StereoResponse synthesiseRoom(const RoomShape& shape, double sampleRate, std::uint32_t seed) {
  std::vector<double> room;
  StereoResponse response;
  response.left = roomChannel(shape, sampleRate, seed, room);
  // The right channel's noise comes from another stretch of the generator's cycle (seed + 7),
  // so the two tails are uncorrelated.
  response.right = roomChannel(shape, sampleRate, seed + 7, room);
  return response;
}

ZoneArrival zoneArrivals(const BoardData& board, int zone, BoardData::Side side, double distance,
                         double sampleRate) noexcept {
  ZoneArrival arrival;
  if (zone < 0 || zone >= static_cast<int>(kZones) ||
      (side != BoardData::left && side != BoardData::right) || !(sampleRate > 0.0) ||
      !std::isfinite(sampleRate))
    return arrival;
  const double d = std::isnan(distance) ? 0.0 : std::clamp(distance, 0.0, 1.0);
  constexpr double c = 343.0; // m/s, speed of sound in air at 20 degrees C
  constexpr double rho = 1.2; // kg/m^3, density of air
  const double m = board.surfaceMass;
  // The longest delay the body's 20 ms delay lines hold.
  const double largest = std::max(std::floor(0.02 * sampleRate) - 1.0, 0.0);
  // Rounded to whole samples of the grid rate, then read at this rate.
  const auto delayOf = [&](double path, double reference) {
    const double grid = (path - reference) / c * kReferenceRate;
    const double rounded = grid > 0.0 ? std::floor(grid + 0.5) : 0.0;
    return std::min(rounded * sampleRate / kReferenceRate, largest);
  };
  // Pressure at r metres from a baffled patch of a plate with surface mass m driven by a unit
  // force: rho / (2 pi m r). A path of no length or a massless board carries nothing.
  const auto usable = [&](double path) { return path > 0.0 && m > 0.0; };

  double closeReference = std::numeric_limits<double>::infinity();
  double farReference = std::numeric_limits<double>::infinity();
  for (const BoardData::Zone& z : board.zones) {
    for (const BoardData::ZoneMicrophone& mic : z.microphones[BoardData::close])
      closeReference = std::min(closeReference, static_cast<double>(mic.distance));
    for (const BoardData::ZoneMicrophone& mic : z.microphones[BoardData::far])
      farReference = std::min(farReference, static_cast<double>(mic.distance));
  }

  const BoardData::Zone& entry = board.zones[static_cast<std::size_t>(zone)];
  const auto s = static_cast<std::size_t>(side);
  const BoardData::ZoneMicrophone& near = entry.microphones[BoardData::close][s];
  const BoardData::ZoneMicrophone& away = entry.microphones[BoardData::far][s];
  const double compensation = board.farLevelCompensation();
  const double twoPi = 2.0 * std::numbers::pi;

  const double dc = near.distance;
  const double lc = near.lidDistance;
  const double df = away.distance;
  const double lf = away.lidDistance;
  const double rc = near.lidReflection;
  const double rf = away.lidReflection;

  arrival.closeDelay = delayOf(dc, closeReference);
  if (usable(dc))
    arrival.closeGain = static_cast<float>((1.0 - d) * rho / (twoPi * m * dc));
  if (lc > 0.0) {
    arrival.closeLidDelay = delayOf(lc, closeReference);
    if (usable(lc))
      arrival.closeLidGain = static_cast<float>(rc * (1.0 - d) * rho / (lc * twoPi * m));
  }
  arrival.farDelay = delayOf(df, farReference);
  if (usable(df))
    arrival.farGain = static_cast<float>(compensation * d * rho / (df * twoPi * m));
  if (lf > 0.0) {
    arrival.farLidDelay = delayOf(lf, farReference);
    if (usable(lf))
      arrival.farLidGain = static_cast<float>(compensation * d * rf * rho / (lf * twoPi * m));
  }
  return arrival;
}

juce::AudioBuffer<float> toBuffer(const StereoResponse& response) {
  const std::size_t length = response.left.size();
  if (length > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("body response: too long for an audio buffer");
  juce::AudioBuffer<float> buffer(2, static_cast<int>(length));
  buffer.clear();
  std::copy(response.left.begin(), response.left.end(), buffer.getWritePointer(0));
  const std::size_t right = std::min(length, response.right.size());
  std::copy_n(response.right.begin(), right, buffer.getWritePointer(1));
  return buffer;
}

} // namespace norva::piano
