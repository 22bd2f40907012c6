/*
 * Runs the sympathetic strings for one section over rows that persist between calls. lowPass fills
 * lowPassed, the board writes motion into the rows from portMotion, and excite fills excitation.
 * ring then renders the strings from motion and excitation into forces and the zones, and passes
 * forces through the board's sympathetic bank.
 */
#include "piano/engine/SympatheticStage.h"

namespace norva::piano {

void SympatheticStage::prepare(double newSampleRate) {
  sampleRate = newSampleRate;
  resonance.prepare(newSampleRate);
}

void SympatheticStage::reset() noexcept {
  resonance.reset();
  portFilters.reset();
}

std::span<const float> SympatheticStage::lowPass(const std::array<SectionBlock, kPorts>& ports,
                                                 std::size_t count) noexcept {
  portFilters.lowPass(ports, lowPassed, count);
  return rowsOf(lowPassed);
}

std::array<SectionBlock, kPorts>&
SympatheticStage::excite(const std::array<SectionBlock, kPorts>& ports, const Soundboard& board,
                         std::size_t count) noexcept {
  // The shimmer is scaled by the rate. At 48 kHz, a shimmer of 0.001 gives 48, so each port's
  // drive is 48 times its high-frequency mobility.
  const auto shimmer = static_cast<float>(board.data().shimmer * sampleRate);
  std::array<float, kPorts> drive{};
  for (std::size_t p = 0; p < kPorts; ++p)
    drive[p] = board.portMobilityHigh(p) * shimmer;
  portFilters.sympatheticDrive(ports, drive, excitation, count);
  return excitation;
}

bool SympatheticStage::ring(std::size_t count, Soundboard& board,
                            const std::array<bool, kPorts>& listening,
                            SectionBuses& buses) noexcept {
  // When render reports false, the board's sympathetic bank is not run and the stage reports
  // false.
  if (!resonance.render(true, rowsOf(motion), rowsOf(excitation), count, rowsOf(forces),
                        rowsOf(buses.zones)))
    return false;
  // Writes count samples of the sympathetic bank's output into the soundboard pair.
  board.process(Soundboard::Bank::sympathetic, rowsOf(forces), count,
                {buses.soundboardLeft.data(), count}, {buses.soundboardRight.data(), count}, {},
                listening, {});
  // Free strings are rendered whenever the board runs; only those that actually ring keep it
  // running, or the stage would never stop.
  return resonance.isRinging();
}

} // namespace norva::piano
