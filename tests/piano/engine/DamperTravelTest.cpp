// The dampers' travel ends exactly at its target whatever the length of the sections the
// engine is rendered in (small host buffers, or sections cut at MIDI events): a released
// pedal puts every damper fully back on its strings, a pressed one lifts them all.
#include "piano/documents/BoardDocuments.h"
#include "piano/engine/PianoEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace norva::piano {
namespace {

// Renders `seconds` in sections of `size` samples.
void renderInSections(PianoEngine& engine, double seconds, double rate, std::size_t size) {
  const auto total = static_cast<std::size_t>(seconds * rate);
  for (std::size_t done = 0; done < total; done += size)
    engine.renderSection(std::min(size, total - done));
}

// Keys whose damper (as the engine, the key's strings and the sympathetic string see it)
// is not exactly at `engagement`; keys without a damper are left out.
std::vector<int> keysNotAt(const PianoEngine& engine, double engagement) {
  std::vector<int> off;
  for (int k = 0; k < 88; ++k) {
    const auto& string = engine.getSympathetic().key(k);
    if (!string.hasDamper)
      continue;
    if (engine.damperEngagementOf(k) != engagement || string.damperEngagement != engagement)
      off.push_back(k);
  }
  return off;
}

std::string listed(const std::vector<int>& keys) {
  std::string text;
  for (const int k : keys)
    text += std::to_string(k) + " ";
  return text;
}

TEST(DamperTravelTest, EveryDamperEndsItsTravelExactlyWhateverTheSectionLength) {
  std::vector<std::size_t> sizes;
  for (std::size_t size = 1; size <= 32; ++size)
    sizes.push_back(size);
  for (const std::size_t size : {37, 48, 64, 100, 127, 128, 200, 255, 256})
    sizes.push_back(size);

  for (const double rate : {44100.0, 48000.0, 96000.0}) {
    auto engine = std::make_unique<PianoEngine>(embeddedBoards());
    engine->prepare(rate);
    for (const std::size_t size : sizes) {
      SCOPED_TRACE("rate " + std::to_string(rate) + ", sections of " + std::to_string(size));
      // Pressed: the dampers leave the strings within 30 ms.
      engine->setSustainPedal(1.0f);
      renderInSections(*engine, 0.05, rate, size);
      EXPECT_EQ(listed(keysNotAt(*engine, 0.0)), "");
      // Released: they are back on the strings within 120 ms, fully (a string held at 0.995
      // would still count as free, listen to the board and be excited by it).
      engine->setSustainPedal(0.0f);
      renderInSections(*engine, 0.14, rate, size);
      EXPECT_EQ(listed(keysNotAt(*engine, 1.0)), "");
    }
  }
}

} // namespace
} // namespace norva::piano
