// The plug-in entry point of the piano, for the framework's wrappers and for programs that
// host the processor themselves (the command-line renderer, the tests).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Combines the translation tables, installs the shared language, then creates the piano
// processor with its window, a PianoPlugin (the caller owns it).
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
