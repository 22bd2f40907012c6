# NORVA_SANITIZE=address,undefined builds the project's own code with those sanitizers
# (tools/run-sanitized-tests.sh builds and runs the unit tests in build-sanitize/). Included
# after the JUCE library is defined, so the framework's modules stay as in the release build:
# their objects come from the compiler cache, and instrumenting them would cost most of the
# sanitizer build's time. The address sanitizer still guards every heap block, the
# framework's included, against the project's code. Any finding ends the process, so a test
# with undefined behaviour fails instead of going on.
set(NORVA_SANITIZE "" CACHE STRING "Sanitizers to build with (for example address,undefined)")
if(NORVA_SANITIZE)
  add_compile_options(-fsanitize=${NORVA_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=${NORVA_SANITIZE})
endif()
