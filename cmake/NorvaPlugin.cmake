# Plug-in targets (Standalone, VST3, LV2) of one processor, built on the JUCE library that
# is compiled once into norva_juce.
#
# What juce_add_plugin(<target>) makes, and why the modules are not compiled again:
# - <target> is a static "shared code" library. JUCE links it only to
#   juce_audio_plugin_client_utils (one small source); it links no JUCE module itself. The
#   product's libraries (which link norva_juce) are linked to it here, so the module objects
#   come from norva_juce and its include paths and JUCE_MODULE_AVAILABLE_* settings reach the
#   wrappers through $<TARGET_PROPERTY:<target>,INCLUDE_DIRECTORIES/COMPILE_DEFINITIONS>.
# - <target>_<Format> links <target> and juce_audio_plugin_client_<Format>, which carries the
#   plug-in client's wrapper sources only (no module sources). Each format compiles one real
#   wrapper; the other formats' wrapper files are compiled too but are empty behind their
#   JucePlugin_Build_* guards (a few includes of juce_TargetPlatform.h each).
#
# Settings that differ between norva_juce and a plug-in, and why that is correct:
# - JucePlugin_* (name, codes, Build_* flags) are defined on <target> and its wrappers only.
#   In the modules they matter only for the JACK client name (norva_juce sets
#   JUCE_JACK_CLIENT_NAME itself), an accessibility fallback title, the AU parameter check
#   and the splash screen of plug-in windows (switched off by JUCE_DISPLAY_SPLASH_SCREEN=0),
#   so the modules need no plug-in build of their own.
# - Debian's JUCE does not use the LV2URI argument; JucePlugin_LV2URI is defined explicitly,
#   or hosts could not load the plug-in. The URIs are URNs (urn:norvakelm:<product>), which
#   LV2 accepts; JUCE's configure-time note that it expects an 'http' prefix is expected.
# - Plug-in hosting (JUCE_PLUGINHOST_VST3/LV2) is off in norva_juce. Only the offline host
#   of the tests needs it; it compiles the two hosting formats in a translation unit of its
#   own against norva_juce (tests/hosts/HostingFormats.cpp) instead of a second JUCE build.

# norva_add_plugin(<target> PRODUCT_NAME <name> DESCRIPTION <text> PLUGIN_CODE <4 chars>
#                  LV2URI <uri> LV2_BUNDLE <name> FORMATS <formats...> LIBS <libraries...>
#                  [VST3_CATEGORIES <categories...>])
# An instrument plug-in of the processor that the LIBS' createPluginFilter makes. The LV2
# bundle is <LV2_BUNDLE>.lv2 with the binary <LV2_BUNDLE>.so: a name without blanks, which
# the LV2 tools (lv2_validate) split paths at.
function(norva_add_plugin target)
  cmake_parse_arguments(ARG "" "PRODUCT_NAME;DESCRIPTION;PLUGIN_CODE;LV2URI;LV2_BUNDLE"
                        "FORMATS;LIBS;VST3_CATEGORIES" ${ARGN})
  juce_add_plugin(
    ${target}
    PRODUCT_NAME "${ARG_PRODUCT_NAME}"
    DESCRIPTION "${ARG_DESCRIPTION}"
    VERSION ${PROJECT_VERSION}
    COMPANY_NAME "NorvaKelm"
    PLUGIN_MANUFACTURER_CODE Nrvk
    PLUGIN_CODE ${ARG_PLUGIN_CODE}
    FORMATS ${ARG_FORMATS}
    IS_SYNTH TRUE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES ${ARG_VST3_CATEGORIES}
    LV2URI "${ARG_LV2URI}"
    COPY_PLUGIN_AFTER_BUILD FALSE)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  # Debian's JUCE ships no VST2 headers, and there is no VST2 version to replace.
  target_compile_definitions(${target} PUBLIC JUCE_VST3_CAN_REPLACE_VST2=0)
  # A plug-in exports only its format's entry points: symbols from the static libraries stay
  # inside, so two plug-ins of the family loaded into one host never bind to each other's code.
  foreach(_format VST3 LV2)
    if(TARGET ${target}_${_format})
      target_link_options(${target}_${_format} PRIVATE "LINKER:--exclude-libs,ALL")
    endif()
  endforeach()
  # The LV2 Turtle files, written at build time by JUCE's helper from a processor it creates,
  # carry the parameter names in the language that processor starts in: the building user's
  # shared Norva language or system language. Write them again with an empty home folder and
  # the C locale, so that a bundle always names its parameters in English.
  # Then mend what the generated Turtle gets wrong (cmake/lv2-metadata.sh).
  if(TARGET ${target}_LV2)
    get_target_property(_bundle ${target}_LV2 LIBRARY_OUTPUT_DIRECTORY)
    get_filename_component(_bundle "${_bundle}" DIRECTORY)
    set(_bundle "${_bundle}/${ARG_LV2_BUNDLE}.lv2")
    set_target_properties(${target}_LV2 PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${_bundle}"
                                                   OUTPUT_NAME "${ARG_LV2_BUNDLE}" PREFIX "")
    set(_home ${CMAKE_CURRENT_BINARY_DIR}/${target}_lv2_home)
    add_custom_command(
      TARGET ${target}_LV2
      POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_home}
      COMMAND ${CMAKE_COMMAND} -E env HOME=${_home} LC_ALL=C LANG=C LANGUAGE=
              $<TARGET_FILE:juce_lv2_helper> $<TARGET_FILE:${target}_LV2>
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/lv2-metadata.sh $<TARGET_FILE_DIR:${target}_LV2>
      VERBATIM)
  endif()
  # Defined for the shared code and every wrapper: Debian's plug-in client falls back to the
  # product name (with a warning) wherever the LV2 build flag is on and the URI is missing.
  target_compile_definitions(${target} PUBLIC JucePlugin_LV2URI="${ARG_LV2URI}")
endfunction()
