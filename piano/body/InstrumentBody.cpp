#include "piano/body/InstrumentBody.h"

#include "dsp/resample/BandLimited.h"

#include <algorithm>
#include <cmath>

namespace norva::piano {
namespace {

using dsp::filters::FilterType;

// Longest zone delay: 20 ms of sound travel (about 6.9 m of path difference).
constexpr double kZoneDelaySeconds = 0.02;
// A full travel of the lid takes this long, s.
constexpr double kLidTravelSeconds = 0.3;
// The lid filters are redesigned when the lid moved this far since their last design.
constexpr float kLidRedesignStep = 0.004f;
// Above this position the lid counts as open and its filters are skipped.
constexpr float kLidOpen = 0.998f;
// The arrivals are recomputed when the distance moved this far.
constexpr float kArrivalStep = 0.002f;
// Response caches: smaller changes of warmth or room size keep the loaded response.
constexpr double kResponseStep = 0.01;
// Natural stereo width: the width value that leaves the image unchanged.
constexpr float kNaturalWidth = 0.7f;
// Share of the direct strings at soundboard amount 0.
constexpr float kDirectShare = 0.35f;
// Air loss: 18 kHz at the close microphones, halved at the far ones.
constexpr double kCloseCutoffHz = 18000.0;
// Cutoff of the low-pass right after prepare, Hz (before the first piece sets its own).
constexpr double kPreparedCutoffHz = 12000.0;

// Lid filters: shape, frequency, q and gain in dB for a fully closed lid.
struct LidBand {
  FilterType shape;
  double frequencyHz;
  double q;
  double closedGainDb;
};
constexpr std::array<LidBand, 3> kLidBands{{
    {FilterType::highShelf, 1600.0, 0.6, -7.0}, // the closed lid shades the upper mids...
    {FilterType::highShelf, 5000.0, 0.7, -5.0}, // ...and the highs even more,
    {FilterType::peaking, 280.0, 1.1, 4.5},     // while the case box booms a little
}};
// Broadband loss of a closed lid, dB, and how far it narrows the image.
constexpr double kLidClosedGainDb = -3.0;
constexpr float kLidClosedNarrowing = 0.3f;

int paddedToEight(int count) {
  return (count + 7) / 8 * 8;
}

} // namespace

InstrumentBody::InstrumentBody() = default;

InstrumentBody::~InstrumentBody() = default;

void InstrumentBody::prepare(double newSampleRate, int maximumBlockSize) {
  const std::lock_guard<std::mutex> lock(responseMutex);
  sampleRate = newSampleRate;
  maximumBlock = std::clamp(maximumBlockSize, 1, kMaxBlock);
  scratchStride = paddedToEight(maximumBlock);

  // Responses made for this rate stay (re-prepared for the block size); others go, and the
  // next updateResponses replaces them since their rate differs.
  const bool keep = responseRate == newSampleRate;
  plate.prepare(newSampleRate, maximumBlock, keep);
  room.prepare(newSampleRate, maximumBlock, keep);
  if (!keep)
    responseRate = 0.0;

  plateScratch.allocate(static_cast<std::size_t>(2 * scratchStride));
  roomScratch.allocate(static_cast<std::size_t>(2 * scratchStride));
  // Arrivals fall between samples unless the rate is a whole multiple of the grid's.
  latency = std::fmod(newSampleRate, kReferenceRate) == 0.0 ? 0 : kFractionLatency;
  for (auto& history : latencyHistory)
    history.fill(0.0f);
  latencyScratch.allocate(static_cast<std::size_t>(4 * (maximumBlock + kFractionLatency)));
  delayCapacity = static_cast<int>(std::floor(kZoneDelaySeconds * newSampleRate)) + 1 +
                  (latency > 0 ? kFractionTaps : 0);
  // Room for a whole block beyond the longest delay: a block is written before it is read.
  lineLength = delayCapacity + maximumBlock;
  lines.allocate(kZones * static_cast<std::size_t>(lineLength));
  writeIndex = 0;
  silentRun = delayCapacity;
  arrivalBoard = nullptr;
  arrivalDistance = -1.0f;
  tapCount = {0, 0};

  airLoss = dsp::filters::toFloat(dsp::filters::matchedOnePoleLowPass(
      std::min(0.49 * newSampleRate, kPreparedCutoffHz), newSampleRate));
  lowPass.fill({});
  // The lid filters depend on the rate: the next movement redesigns them.
  lidDesigned = -1.0f;
  for (auto& channel : lidStates)
    channel.fill({});
}

void InstrumentBody::reset() noexcept {
  for (auto& channel : lidStates)
    channel.fill({});
  plate.reset();
  room.reset();
  lines.clear();
  silentRun = delayCapacity;
  lowPass.fill({});
  for (auto& history : latencyHistory)
    history.fill(0.0f);
}

bool InstrumentBody::Request::sameAs(const Request& other) const noexcept {
  const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
  return board == other.board && same(value, other.value) && same(rate, other.rate);
}

void InstrumentBody::updateResponses(const BoardData& board, double warmth,
                                     double roomSize) noexcept {
  // The synthesis allocates and checks its arguments: a failure (invalid values, memory)
  // leaves the response in use playing and the program running.
  try {
    const std::lock_guard<std::mutex> lock(responseMutex);
    plate.collectRetired();
    room.collectRetired();
    if (!(sampleRate > 0.0))
      return;
    const bool rateChanged = responseRate != sampleRate;
    const Request plateRequest{&board, warmth, sampleRate};
    if ((rateChanged || &board != responseBoard ||
         std::abs(warmth - responseWarmth) > kResponseStep) &&
        !(failedPlate && failedPlate->sameAs(plateRequest))) {
      try {
        plate.load(toBuffer(synthesisePlate(board, warmth, sampleRate, kPlateSeed)));
        responseBoard = &board;
        responseWarmth = warmth;
        failedPlate.reset();
        ++plateCount;
      } catch (...) {
        failedPlate = plateRequest;
        ++failureCount;
      }
    }
    const Request roomRequest{nullptr, roomSize, sampleRate};
    if ((rateChanged || std::abs(roomSize - responseRoomSize) > kResponseStep) &&
        !(failedRoom && failedRoom->sameAs(roomRequest))) {
      try {
        room.load(toBuffer(synthesiseRoom(roomShapeFor(roomSize), sampleRate, kRoomSeed)));
        responseRoomSize = roomSize;
        failedRoom.reset();
        ++roomCount;
      } catch (...) {
        failedRoom = roomRequest;
        ++failureCount;
      }
    }
    responseRate = sampleRate;
  } catch (...) {
    ++failureCount; // the lock itself failed: try again at the next update
  }
}

bool InstrumentBody::responsesReady() const noexcept {
  return plate.isInPlace() && room.isInPlace();
}

void InstrumentBody::updateLid(float target, int samples) noexcept {
  const auto maxStep =
      static_cast<float>(static_cast<double>(samples) / (kLidTravelSeconds * sampleRate));
  lidPosition += std::clamp(target - lidPosition, -maxStep, maxStep);
  if (std::abs(lidPosition - lidDesigned) < kLidRedesignStep)
    return;
  designLid();
}

void InstrumentBody::designLid() noexcept {
  const double closed = 1.0 - static_cast<double>(lidPosition);
  for (std::size_t i = 0; i < kLidBands.size(); ++i) {
    const LidBand& band = kLidBands[i];
    lidFilters[i] = dsp::filters::toFloat(dsp::filters::designOrPass(
        band.shape, sampleRate, band.frequencyHz, band.q, band.closedGainDb * closed));
  }
  lidGain = static_cast<float>(std::pow(10.0, kLidClosedGainDb * closed / 20.0));
  lidWidth = 1.0f - kLidClosedNarrowing * static_cast<float>(closed);
  lidDesigned = lidPosition;
}

void InstrumentBody::updateArrivals(const BoardData& board, float distance) noexcept {
  if (&board == arrivalBoard && std::abs(distance - arrivalDistance) < kArrivalStep)
    return;
  arrivalBoard = &board;
  arrivalDistance = distance;
  for (std::size_t side = 0; side < 2; ++side) {
    int count = 0;
    for (std::size_t zone = 0; zone < kZones; ++zone) {
      const ZoneArrival a =
          zoneArrivals(board, static_cast<int>(zone), static_cast<BoardData::Side>(side),
                       static_cast<double>(distance), sampleRate);
      arrivals[zone][side] = a;
      const auto z = static_cast<int>(zone);
      addTaps(side, count, z, a.closeDelay, a.closeGain);
      addTaps(side, count, z, a.closeLidDelay, a.closeLidGain);
      addTaps(side, count, z, a.farDelay, a.farGain);
      addTaps(side, count, z, a.farLidDelay, a.farLidGain);
    }
    tapCount[side] = count;
  }
}

void InstrumentBody::addTaps(std::size_t side, int& count, int zone, double delay,
                             float gain) noexcept {
  // Taps without gain add nothing; they are left out of the mix.
  if (gain == 0.0f)
    return;
  auto& list = taps[side];
  const double at = delay + latency;
  const double whole = std::floor(at);
  const double fraction = at - whole;
  const int base = static_cast<int>(whole);
  if (fraction == 0.0) {
    list[static_cast<std::size_t>(count++)] = {zone, std::clamp(base, 0, delayCapacity - 1), gain};
    return;
  }
  // Between samples: a Kaiser-windowed sinc over the kFractionTaps samples around the delay
  // (beta 5: within 0.02 dB and 0.001 sample of a true delay up to 16 kHz at 44.1 kHz),
  // scaled to unit gain at 0 Hz.
  constexpr double kBeta = 5.0;
  constexpr int kReach = kFractionTaps / 2;
  std::array<double, kFractionTaps> kernel{};
  double total = 0.0;
  for (int i = 0; i < kFractionTaps; ++i) {
    const double t = static_cast<double>(i - kReach + 1) - fraction;
    kernel[static_cast<std::size_t>(i)] = dsp::resample::kaiserSinc(t, 1.0, kReach, kBeta);
    total += kernel[static_cast<std::size_t>(i)];
  }
  for (int i = 0; i < kFractionTaps; ++i)
    list[static_cast<std::size_t>(count++)] = {
        zone, std::clamp(base + i - kReach + 1, 0, delayCapacity - 1),
        static_cast<float>(gain * kernel[static_cast<std::size_t>(i)] / total)};
}

const float* InstrumentBody::delayed(std::size_t channel, const float* signal, int count) noexcept {
  // The history, then the block: the first `count` samples of that are the delayed block,
  // the last `latency` the next history.
  float* line =
      latencyScratch.data() + channel * static_cast<std::size_t>(maximumBlock + kFractionLatency);
  auto& history = latencyHistory[channel];
  std::copy_n(history.data(), latency, line);
  std::copy_n(signal, count, line + latency);
  std::copy_n(line + count, latency, history.data());
  return line;
}

InstrumentBody::Gains InstrumentBody::gainsFor(const Perspective& perspective, double sampleRate,
                                               float lidWidthFactor) noexcept {
  Gains gains;
  const float s = perspective.soundboardAmount;
  const float u = perspective.micDistance;
  gains.board = s;
  gains.direct = (1.0f - s) * kDirectShare;
  gains.width = perspective.width / kNaturalWidth * lidWidthFactor;
  const double cutoff = std::min(
      std::max(kCloseCutoffHz * std::pow(0.5, static_cast<double>(u)), 1.0), 0.49 * sampleRate);
  gains.cutoffHz = static_cast<float>(cutoff);
  gains.airLoss = dsp::filters::toFloat(dsp::filters::matchedOnePoleLowPass(cutoff, sampleRate));
  gains.room = perspective.roomAmount * (0.3f + 0.7f * u);
  gains.dry = 1.0f - 0.6f * u * perspective.roomAmount;
  return gains;
}

void InstrumentBody::process(juce::AudioBuffer<float>& buffer, int start, int count,
                             const Section& section, const BoardData& board,
                             const Perspective& perspective) noexcept {
  if (maximumBlock < 1 || buffer.getNumChannels() < 2 || start < 0)
    return;
  // Never past the end of the buffer or of any section signal.
  std::size_t available = static_cast<std::size_t>(std::max(buffer.getNumSamples() - start, 0));
  for (const auto* span : {&section.soundboardLeft, &section.soundboardRight, &section.directLeft,
                           &section.directRight})
    available = std::min(available, span->size());
  for (const std::span<float>& zone : section.zones)
    available = std::min(available, zone.size());
  const int total = std::min(count, static_cast<int>(available));
  float* out0 = buffer.getWritePointer(0, start);
  float* out1 = buffer.getWritePointer(1, start);
  for (int done = 0; done < total;) {
    const int piece = std::min(total - done, maximumBlock);
    processPiece(out0 + done, out1 + done, section, static_cast<std::size_t>(done), piece, board,
                 perspective);
    done += piece;
  }
}

void InstrumentBody::mixZones(const Section& section, std::size_t offset, int count) noexcept {
  std::array<const float*, kZones> zone{};
  for (std::size_t z = 0; z < kZones; ++z)
    zone[z] = section.zones[z].data() + offset;
  std::array<float*, kZones> line{};
  for (std::size_t z = 0; z < kZones; ++z)
    line[z] = lines.data() + z * static_cast<std::size_t>(lineLength);
  float* left = plateScratch.data();
  float* right = plateScratch.data() + scratchStride;
  const int length = lineLength;
  const int w = writeIndex;
  // The block joins the lines first (the line holds a block beyond the longest delay, so
  // nothing a tap still reads is overwritten), in at most two runs.
  const int firstRun = std::min(count, length - w);
  for (std::size_t z = 0; z < kZones; ++z) {
    std::copy_n(zone[z], firstRun, line[z] + w);
    std::copy_n(zone[z] + firstRun, count - firstRun, line[z]);
  }
  // Then each tap adds its delayed stretch, tap after tap as listed (a delay of 0 reads the
  // sample just written).
  std::fill_n(left, count, 0.0f);
  std::fill_n(right, count, 0.0f);
  for (std::size_t side = 0; side < 2; ++side) {
    float* out = side == 0 ? left : right;
    for (int t = 0; t < tapCount[side]; ++t) {
      const Tap& tap = taps[side][static_cast<std::size_t>(t)];
      const float* source = line[static_cast<std::size_t>(tap.zone)];
      const float gain = tap.gain;
      int read = w - tap.delay;
      if (read < 0)
        read += length;
      for (int done = 0; done < count; read = 0) {
        const int run = std::min(count - done, length - read);
        for (int j = 0; j < run; ++j)
          out[done + j] += gain * source[read + j];
        done += run;
      }
    }
  }
  writeIndex = (w + count) % length;
  // Once the lines have taken the longest delay of silence, the taps read nothing else.
  bool silent = true;
  for (std::size_t z = 0; z < kZones; ++z)
    for (int j = 0; j < count; ++j)
      silent &= zone[z][j] == 0.0f;
  silentRun = silent ? std::min(silentRun + count, delayCapacity) : 0;
}

bool InstrumentBody::isQuiet(const Perspective& perspective) const noexcept {
  if (maximumBlock < 1 || silentRun < delayCapacity || !plate.isQuiet() || !room.isQuiet())
    return false;
  for (const dsp::filters::BiquadStateF& filter : lowPass)
    if (!filter.atRest())
      return false;
  for (const auto& history : latencyHistory)
    for (const float x : history)
      if (x != 0.0f)
        return false;
  // An open lid that stays open skips its filters; otherwise they must be at rest.
  const bool staysOpen =
      lidPosition >= kLidOpen && std::clamp(perspective.lidOpening, 0.0f, 1.0f) >= kLidOpen;
  if (!staysOpen)
    for (const auto& channel : lidStates)
      for (const dsp::filters::BiquadStateF& state : channel)
        if (!state.atRest())
          return false;
  return true;
}

void InstrumentBody::passQuiet(juce::AudioBuffer<float>& buffer, int start, int count,
                               const BoardData& board, const Perspective& perspective) noexcept {
  if (maximumBlock < 1 || buffer.getNumChannels() < 2 || start < 0)
    return;
  const int total = std::min(count, std::max(buffer.getNumSamples() - start, 0));
  if (total < 1)
    return;
  juce::FloatVectorOperations::clear(buffer.getWritePointer(0, start), total);
  juce::FloatVectorOperations::clear(buffer.getWritePointer(1, start), total);
  // The same steps as process, piece by piece, without the signal work.
  for (int done = 0; done < total;) {
    const int piece = std::min(total - done, maximumBlock);
    updateArrivals(board, perspective.micDistance);
    writeIndex = (writeIndex + piece) % lineLength;
    plate.passQuiet(piece);
    updateLid(std::clamp(perspective.lidOpening, 0.0f, 1.0f), piece);
    room.passQuiet(piece);
    done += piece;
  }
}

void InstrumentBody::processPiece(float* out0, float* out1, const Section& section,
                                  std::size_t offset, int count, const BoardData& board,
                                  const Perspective& perspective) noexcept {
  updateArrivals(board, perspective.micDistance);

  // The zones through their arrivals, then through the plate.
  mixZones(section, offset, count);
  float* plateLeft = plateScratch.data();
  float* plateRight = plateScratch.data() + scratchStride;
  plate.process(plateLeft, plateRight, count);

  // The board's own output plus the plate.
  const float* boardLeft = section.soundboardLeft.data() + offset;
  const float* boardRight = section.soundboardRight.data() + offset;
  const float* directLeft = section.directLeft.data() + offset;
  const float* directRight = section.directRight.data() + offset;
  if (latency > 0) {
    boardLeft = delayed(0, boardLeft, count);
    boardRight = delayed(1, boardRight, count);
    directLeft = delayed(2, directLeft, count);
    directRight = delayed(3, directRight, count);
  }
  for (int j = 0; j < count; ++j) {
    out0[j] = boardLeft[j] + plateLeft[j];
    out1[j] = boardRight[j] + plateRight[j];
  }

  updateLid(std::clamp(perspective.lidOpening, 0.0f, 1.0f), count);
  const Gains gains = gainsFor(perspective, sampleRate, lidWidth);
  airLoss = gains.airLoss;

  // Board against direct strings, lid, air loss and width.
  const bool lidClosing = lidPosition < kLidOpen;
  auto& [lidLeft, lidRight] = lidStates;
  auto& [lowLeft, lowRight] = lowPass;
  const dsp::filters::BiquadCoefficientsF& air = airLoss;
  for (int j = 0; j < count; ++j) {
    float x0 = gains.board * out0[j] + gains.direct * directLeft[j];
    float x1 = gains.board * out1[j] + gains.direct * directRight[j];
    if (lidClosing) {
      for (std::size_t f = 0; f < 3; ++f) {
        x0 = lidLeft[f].process(x0, lidFilters[f]);
        x1 = lidRight[f].process(x1, lidFilters[f]);
      }
      x0 *= lidGain;
      x1 *= lidGain;
    }
    const float y0 = lowLeft.process(x0, air);
    const float y1 = lowRight.process(x1, air);
    const float mid = (y0 + y1) * 0.5f;
    const float side = (y0 - y1) * 0.5f;
    out0[j] = mid + gains.width * side;
    out1[j] = mid - gains.width * side;
  }
  // States this small are silence; left alone they would stick just above the smallest
  // normal number and the body would never come to rest.
  for (dsp::filters::BiquadStateF& filter : lowPass)
    filter.settle();
  if (lidClosing)
    for (auto& channel : lidStates)
      for (dsp::filters::BiquadStateF& state : channel)
        state.settle();

  // The room.
  float* roomLeft = roomScratch.data();
  float* roomRight = roomScratch.data() + scratchStride;
  std::copy_n(out0, count, roomLeft);
  std::copy_n(out1, count, roomRight);
  room.process(roomLeft, roomRight, count);
  for (int j = 0; j < count; ++j) {
    out0[j] = gains.dry * out0[j] + gains.room * roomLeft[j];
    out1[j] = gains.dry * out1[j] + gains.room * roomRight[j];
  }
}

} // namespace norva::piano
