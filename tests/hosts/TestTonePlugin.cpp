// The plug-in entry point of the test tone processor, for the host tests' own plug-in.
#include "tests/plugins/TestPlugin.h"

// Creates the test tone processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() {
  auto info = norva::testing::testInfo();
  info.name = "Norva Test Tone";
  return new norva::testing::TestPlugin(info);
}
