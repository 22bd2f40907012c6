// libFuzzer harness: arbitrary bytes as a user preset file, loaded through the preset
// manager. A load either fails with "Cannot read preset: fuzz" (code 3) and changes
// nothing, or leaves every parameter at a finite value inside its range; the file itself
// is never rewritten by the load.
#include "foundation/presets/PresetManager.h"
#include "tests/foundation/TestSupport.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

struct Fixture {
  juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("norva-preset-fuzz-" + juce::String(::getpid()));
  juce::File file = folder.getChildFile("fuzz.norvapreset");
  norva::testing::TreeProcessor processor{norva::testing::presetFuzzLayout()};
  std::unique_ptr<norva::foundation::presets::PresetManager> manager;

  Fixture() {
    folder.createDirectory();
    file.replaceWithText("");
    manager = std::make_unique<norva::foundation::presets::PresetManager>(processor.tree, folder);
  }
};

using norva::fuzz::check;
using norva::fuzz::writeBytes;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  auto& processor = fixture.processor;

  for (auto* parameter : processor.getParameters())
    parameter->setValueNotifyingHost(0.3f);
  fixture.processor.tree.state.setProperty("presetName", "before", nullptr);
  check(writeBytes(fixture.file, data, size));

  std::vector<float> before;
  for (auto* parameter : processor.getParameters())
    before.push_back(parameter->getValue());

  const auto result = fixture.manager->load(0);
  if (!result.ok()) {
    check(result.error().code == 3);
    check(result.error().message == "Cannot read preset: fuzz");
    check(fixture.manager->getCurrentName() == "before");
    for (int i = 0; i < processor.getParameters().size(); ++i)
      check(processor.getParameters()[i]->getValue() == before[static_cast<size_t>(i)]);
  } else {
    check(fixture.manager->getCurrentName() == "fuzz");
    for (auto* parameter : processor.getParameters()) {
      auto* ranged = static_cast<juce::RangedAudioParameter*>(parameter);
      const float value = processor.tree.getRawParameterValue(ranged->paramID)->load();
      check(std::isfinite(value));
      check(value >= ranged->getNormalisableRange().start);
      check(value <= ranged->getNormalisableRange().end);
    }
    // What is captured afterwards is a complete, readable state.
    const auto captured = juce::parseXML(fixture.manager->captureState());
    check(captured != nullptr && captured->getNumChildElements() == 5);
  }

  juce::MemoryBlock after;
  check(fixture.file.loadFileAsData(after));
  check(after.getSize() == size && (size == 0 || std::memcmp(after.getData(), data, size) == 0));
  return 0;
}
