// The LV2 support libraries (lilv, serd, sord, sratom) that the framework's LV2 hosting uses,
// compiled for the test host alone.
// From JUCE 8.0.11 they belong to the module juce_audio_processors_headless.
#if __has_include(<juce_audio_processors_headless/juce_audio_processors_headless_lv2_libs.cpp>)
#include <juce_audio_processors_headless/juce_audio_processors_headless_lv2_libs.cpp>
#else
#include <juce_audio_processors/juce_audio_processors_lv2_libs.cpp>
#endif
