# Compiler settings shared by every target of the project.

# Warnings for the project's own code (JUCE's sources get the compiler defaults).
add_library(norva_warnings INTERFACE)
target_compile_options(norva_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                                -Wno-sign-conversion
                                                -Wno-psabi)

# The audio code relies on IEEE semantics (NaN checks must mean something): fast-math is
# never used. The portable baseline is x86-64-v2 (SSE4.2, every x86-64 CPU since about
# 2009); the hot kernels carry two more clones, for x86-64-v3 (AVX2 + FMA) and x86-64-v4
# (AVX-512), and the loader picks the best the CPU has at start-up (see dsp/Simd.h).
option(NORVA_NATIVE "Tune the whole build for the building machine's CPU (-march=native)" OFF)
add_library(norva_arch INTERFACE)
if(NORVA_NATIVE)
  target_compile_options(norva_arch INTERFACE -march=native)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  target_compile_options(norva_arch INTERFACE -march=x86-64-v2)
endif()
target_compile_options(norva_arch INTERFACE -fno-fast-math -ffp-contract=fast)

# Defines library `name` from every .cpp below the current folder (minus EXCLUDE regexes),
# linking LIBS publicly. With no sources yet it is an interface library carrying LIBS.
function(norva_add_glob_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_pattern ${ARG_EXCLUDE})
    list(FILTER _sources EXCLUDE REGEX "${_pattern}")
  endforeach()
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE norva_warnings)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# norva_add_folder_library(name LIBS libs...): library `name` from the .cpp files of the calling
# folder itself (its subfolders are libraries of their own), linking LIBS publicly. A folder
# of headers only gives an interface library carrying LIBS.
function(norva_add_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE norva_warnings)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O3>)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# juce_add_binary_data, with the embedded files as dependencies of the generated sources: JUCE's
# own rule depends only on the list of file names, so an edited file would not be embedded again.
function(norva_add_binary_data target namespace)
  juce_add_binary_data(${target} NAMESPACE ${namespace} HEADER_NAME ${namespace}.h
                       SOURCES ${ARGN})
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${ARGN})
endfunction()

# norva_add_translation_table(target NAMESPACE LIBRARY): embeds the de.txt beside the calling
# CMakeLists as the resource "de_txt" of NAMESPACE (header NAMESPACE.h) and links it into
# LIBRARY, whether that is a static or (still source-less) interface library.
function(norva_add_translation_table target namespace library)
  norva_add_binary_data(${target} ${namespace} ${CMAKE_CURRENT_SOURCE_DIR}/de.txt)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
  get_target_property(_type ${library} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${library} INTERFACE ${target})
  else()
    target_link_libraries(${library} PUBLIC ${target})
  endif()
endfunction()

