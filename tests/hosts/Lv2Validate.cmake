# Runs lv2_validate on the Turtle files of an LV2 bundle and compares its messages with a
# recorded baseline. The framework's generated Turtle always draws a few errors from the
# validator (its parameters, UI and program descriptions), so the exit code says nothing; the
# list of messages does: a new message fails the test, and so does a baseline message that no
# longer appears (then the baseline is out of date).
#
#   cmake -DBUNDLE=<bundle folder> -DBASELINE=<file> [-DOUTPUT=<file>] -P Lv2Validate.cmake
#   cmake -DBUILD_DIR=<build folder> -DBUNDLE_NAME=<name.lv2> -DBASELINE=<file> ...
#
# The second form installs the build into a scratch prefix first and checks the bundle as it
# is installed. OUTPUT receives the messages found, in the baseline's format (to record a new
# baseline).
find_program(LV2_VALIDATE lv2_validate)
find_program(SORD_VALIDATE sord_validate)
if(NOT LV2_VALIDATE OR NOT SORD_VALIDATE)
  message(FATAL_ERROR "lv2_validate needs the packages lv2-dev and sordi")
endif()

if(BUILD_DIR)
  # Left in place when the check fails, to look at; replaced by the next run.
  set(_prefix "${BUILD_DIR}/lv2-validate-install")
  file(REMOVE_RECURSE "${_prefix}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env HOME=${_prefix}/home ${CMAKE_COMMAND}
                          --install ${BUILD_DIR} --prefix ${_prefix}
                  OUTPUT_QUIET RESULT_VARIABLE _installed)
  if(NOT _installed EQUAL 0)
    message(FATAL_ERROR "installing ${BUILD_DIR} failed")
  endif()
  set(BUNDLE "${_prefix}/lib/lv2/${BUNDLE_NAME}")
endif()

get_filename_component(BUNDLE "${BUNDLE}" ABSOLUTE)
if(BUNDLE MATCHES "[ \t]")
  message(FATAL_ERROR "the bundle's path has a blank, which lv2_validate splits it at: ${BUNDLE}")
endif()
file(GLOB _ttl "${BUNDLE}/*.ttl")
list(LENGTH _ttl _count)
if(_count LESS 2)
  message(FATAL_ERROR "no Turtle files in ${BUNDLE}")
endif()
execute_process(COMMAND ${LV2_VALIDATE} ${_ttl} WORKING_DIRECTORY "${BUNDLE}"
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _result)
string(FIND "${_err}" "Skipping file ${BUNDLE}/" _skipped)
if(NOT _skipped EQUAL -1)
  message(FATAL_ERROR "lv2_validate could not read the bundle's files:\n${_err}")
endif()
set(_text "${_out}\n${_err}")

# One message per "error:" or "warning:" block: its text and the triple it names, with blank
# node labels (which change from run to run) written as "_".
string(REPLACE ";" "," _text "${_text}")
string(REPLACE "\n" ";" _lines "${_text}")
set(_messages)
set(_current "")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^(error|warning): ")
    if(_current)
      list(APPEND _messages "${_current}")
    endif()
    set(_current "${_line}")
  elseif(_current AND _line MATCHES "^[ \t]+[^ \t]")
    string(STRIP "${_line}" _part)
    if(_part MATCHES "^b[0-9]+$")
      set(_part "_")
    endif()
    string(APPEND _current " | ${_part}")
  elseif(_line MATCHES "^Found ")
    if(_current)
      list(APPEND _messages "${_current}")
    endif()
    set(_current "")
  endif()
endforeach()
if(_current)
  list(APPEND _messages "${_current}")
endif()
if(_prefix)
  file(REMOVE_RECURSE "${_prefix}")
endif()
if(NOT _messages AND NOT _result EQUAL 0)
  message(FATAL_ERROR "lv2_validate failed without messages:\n${_out}\n${_err}")
endif()
list(SORT _messages)

if(OUTPUT)
  list(JOIN _messages "\n" _joined)
  file(WRITE "${OUTPUT}" "${_joined}\n")
endif()

file(STRINGS "${BASELINE}" _baseline)
list(FILTER _baseline EXCLUDE REGEX "^#")
list(SORT _baseline)
set(_new ${_messages})
list(REMOVE_ITEM _new ${_baseline})
set(_gone ${_baseline})
list(REMOVE_ITEM _gone ${_messages})
if(_new OR _gone)
  list(JOIN _new "\n  " _newText)
  list(JOIN _gone "\n  " _goneText)
  message(FATAL_ERROR "lv2_validate messages differ from ${BASELINE}\n"
                      "new:\n  ${_newText}\nno longer reported:\n  ${_goneText}")
endif()
list(LENGTH _messages _found)
message(STATUS "lv2_validate: ${_found} known messages, nothing new")
