# Runs boardgen into a fresh folder and compares its documents byte for byte with the
# committed ones. Arguments: BOARDGEN (the program), CONTENT (the committed documents),
# OUTPUT (a scratch folder).
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(COMMAND "${BOARDGEN}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "boardgen failed: ${result}")
endif()
foreach(name smallgrand_board.json upright_board.json concertgrand_board.json)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${CONTENT}/${name}"
                          "${OUTPUT}/${name}" RESULT_VARIABLE different)
  if(NOT different EQUAL 0)
    message(FATAL_ERROR "${name} differs from what boardgen writes: run "
                        "'<build>/tools/boardgen/boardgen piano/content' and commit the result")
  endif()
endforeach()
message(STATUS "all three board documents reproduced")
