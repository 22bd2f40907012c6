# The project's libraries in the order of their layers, lowest first. A library may link only
# libraries named before it, so no dependency runs back up and the synthesis core (up to
# norva_synth) never reaches JUCE. Checked at the end of every configure; libraries that are
# not listed (JUCE's own, the binary-data targets, compiler settings) are not checked.
set(NORVA_LAYERS
    norva_dsp
    norva_model
    norva_board
    norva_strings
    norva_action
    norva_engine
    norva_synth
    norva_juce
    norva_content
    norva_board_documents
    norva_body
    norva_foundation
    norva_midi
    norva_products
    norva_processor
    norva_piano_ui
    norva_piano
    norva_render)

# Fails the configure when a listed library links one listed after it (or itself).
function(norva_check_layers)
  set(_allowed "")
  foreach(_library ${NORVA_LAYERS})
    if(NOT TARGET ${_library})
      message(FATAL_ERROR "layers: ${_library} is listed in cmake/NorvaLayers.cmake but not defined")
    endif()
    get_target_property(_type ${_library} TYPE)
    if(_type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(_links ${_library} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(_links ${_library} LINK_LIBRARIES)
    endif()
    foreach(_link ${_links})
      if(_link IN_LIST NORVA_LAYERS AND NOT _link IN_LIST _allowed)
        message(FATAL_ERROR "layers: ${_library} links ${_link}, which sits above it "
                            "(see cmake/NorvaLayers.cmake and docs/architecture.md)")
      endif()
    endforeach()
    list(APPEND _allowed ${_library})
  endforeach()
endfunction()
