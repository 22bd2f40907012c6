// Eight keys side by side: each renders its bridge force into a row of its own, and the two
// cascaded one-pole high-passes in front of the bridge ports run over the eight rows at once.
#pragma once

#include "dsp/filters/OnePole.h"
#include "piano/engine/SectionBlock.h"

#include <array>
#include <cstddef>
#include <span>

namespace norva::piano {

// A key's high-pass waits for its own previous sample at every sample; eight keys' chains run
// in the lanes of one vector instead, each lane taking exactly the operations of a key alone.
class KeyLanes {
public:
  // Keys handled side by side.
  static constexpr std::size_t kWidth = 8;
  // The two one-pole states of one key's high-passes.
  using HighPass = std::array<dsp::filters::OnePoleState, 2>;

  // The first `count` samples of lane `lane`'s row (the lane's key renders into it).
  std::span<float> row(std::size_t lane, std::size_t count) noexcept {
    return {rows[lane].data(), count};
  }
  // Replaces the first `count` samples x of each row below `lanes` by y - s2, y = x - s1, with
  // s1 and s2 that lane's states smoothing x and y (OnePoleState::smooth with its coefficient),
  // as one key alone would; the rows from `lanes` on are scratch afterwards.
  void highPass(std::size_t lanes, std::size_t count, const std::array<float, kWidth>& coefficients,
                const std::array<HighPass*, kWidth>& states) noexcept;

private:
  std::array<SectionBlock, kWidth> rows{};
  SectionBlock silence{}; // stays zero: the input of lanes without a key
  alignas(32) std::array<float, kWidth * kMaxSection> interleaved{}; // sample-major
};

} // namespace norva::piano
