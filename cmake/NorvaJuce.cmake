# JUCE, compiled once into the static library norva_juce that the app, the plug-ins,
# the tests, the tools and the benchmarks link.
#
# Debian's juce-modules-source provides the CMake package; point CMAKE_PREFIX_PATH at
# another installed JUCE to use that one instead.
find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian strips JUCE's bundled codecs and image libraries; use the system ones.
pkg_check_modules(NORVA_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg
                  libpng libjpeg zlib)

add_library(norva_juce STATIC)
target_link_libraries(
  norva_juce
  PRIVATE juce::juce_core
          juce::juce_events
          juce::juce_data_structures
          juce::juce_graphics
          juce::juce_gui_basics
          juce::juce_gui_extra
          juce::juce_audio_basics
          juce::juce_audio_devices
          juce::juce_audio_formats
          juce::juce_audio_processors
          juce::juce_audio_utils
          juce::juce_dsp
  PUBLIC juce::juce_recommended_config_flags norva_arch
         PkgConfig::NORVA_CODECS)

target_compile_definitions(
  norva_juce
  PUBLIC JUCE_WEB_BROWSER=0
         JUCE_USE_CURL=0
         JUCE_DISPLAY_SPLASH_SCREEN=0
         JUCE_REPORT_APP_USAGE=0
         JUCE_STRICT_REFCOUNTEDPOINTER=1
         JUCE_MODAL_LOOPS_PERMITTED=0
         JUCE_ALSA=1
         JUCE_JACK=1
         JUCE_USE_FLAC=1
         JUCE_USE_OGGVORBIS=1
         JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
# The name under which the standalone app shows up in JACK and PipeWire patchbays (JUCE would
# take JucePlugin_Name, which only the plug-in targets define; see NorvaPlugin.cmake). Set on
# the one module source that uses it, so nothing else is rebuilt for it.
set_source_files_properties(
  ${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
  PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Norva Corvel\"")

# Everything that links norva_juce sees the modules' include paths and settings. The module
# folders are system include folders there, so that warnings inside the framework's own
# headers (such as -Wconversion in juce_UMPUtils.h of JUCE 8.0.11) do not show in the
# project's targets.
target_include_directories(norva_juce SYSTEM
                           INTERFACE $<TARGET_PROPERTY:norva_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(norva_juce
                           INTERFACE $<TARGET_PROPERTY:norva_juce,COMPILE_DEFINITIONS>)
set_target_properties(norva_juce PROPERTIES VISIBILITY_INLINES_HIDDEN TRUE
                                            C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
