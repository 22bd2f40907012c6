// The deterministic pseudo-random generator of the signal code: 32-bit xorshift (13, 17, 5),
// for noises and per-stroke variation that must give the same samples on every run.
#pragma once

#include <cstdint>

namespace norva::dsp {

// One step of the 32-bit xorshift generator (13, 17, 5); never maps a non-zero state to 0.
constexpr std::uint32_t xorshift32(std::uint32_t s) noexcept {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Steps `state` and returns the new state read as a signed 32-bit integer over 2^31: a value
// in [-1, 1).
constexpr float nextUniform(std::uint32_t& state) noexcept {
  state = xorshift32(state);
  return static_cast<float>(static_cast<std::int32_t>(state) * (1.0 / 2147483648.0));
}

} // namespace norva::dsp
