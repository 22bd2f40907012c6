// The knocks and thumps of the action, scheduled ahead of time as raised-cosine pulses and
// read out section by section: one ring per zone (the soundboard's knock input), one per port
// (forces at the bridge) and one for the iron frame.
#pragma once

#include "piano/engine/PulseShapes.h"
#include "piano/engine/SectionBlock.h"
#include "piano/model/Keyboard.h"

#include <array>
#include <cstddef>
#include <initializer_list>

namespace norva::piano {

// Pulse rings of the engine. Every call but prepare runs on the audio thread.
class PulseRings {
public:
  // Ring length, samples: the longest delay and pulse (6 ms and 8 ms) at 256 kHz.
  static constexpr std::size_t kLength = 4096;
  // Pulses may reach at most this many samples ahead of the read position, so that a pulse
  // never wraps onto samples still to be read.
  static constexpr int kReach = 3584;

  // Fixes the sample rate.
  void prepare(double sampleRate) noexcept;
  // Computes ahead the pulse shapes of these durations (seconds) at the prepared rate, so
  // that scheduling a pulse of one of them evaluates no cosine.
  void prepareShapes(std::initializer_list<double> durations) noexcept;
  // Clears every ring and pending pulse (the read position stays).
  void reset() noexcept;

  // A knock of the given zone: `amount` spread over `duration` seconds, `delay` seconds on.
  void knock(std::size_t zone, double duration, double amount, double delay) noexcept {
    schedule(knocks[zone], duration, amount, delay);
  }
  // A force pulse at a bridge port.
  void port(std::size_t port, double duration, double amount, double delay) noexcept {
    schedule(ports[port], duration, amount, delay);
  }
  // A knock of the iron frame.
  void frame(double duration, double amount, double delay) noexcept {
    schedule(framePulse, duration, amount, delay);
  }

  // True while a scheduled pulse lies ahead.
  bool pending() const noexcept { return remaining > 0; }
  // Takes the next `count` samples out of the rings (they are cleared): the zone knocks into
  // `knockInput`, the port pulses added to `portInput` as forces, the frame pulse into
  // `frameKnock`. Only while pulses are pending.
  void render(std::size_t count, std::array<SectionBlock, kZones>& knockInput,
              std::array<SectionBlock, kPorts>& portInput, SectionBlock& frameKnock) noexcept;
  // Moves the read position on by a section, whether or not pulses were due.
  void advance(std::size_t count) noexcept { position = (position + count) % kLength; }

private:
  using Ring = std::array<float, kLength>;

  void schedule(Ring& ring, double duration, double amount, double delay) noexcept;
  // Length in samples of a pulse of this duration, at least 2.
  int pulseLength(double seconds) const noexcept;

  std::array<Ring, kZones> knocks{};
  std::array<Ring, kPorts> ports{};
  Ring framePulse{};
  PulseShapes shapes;
  std::size_t position = 0; // read position, 0..kLength-1
  int remaining = 0;        // samples of scheduled pulses still ahead
  double sampleRate = 48000.0;
  double sampleTime = 1.0 / 48000.0;
};

} // namespace norva::piano
