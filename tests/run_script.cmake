# Plays one script through the real binary in a fresh data folder.
# A first line "#! ARGS" adds command-line arguments (paths relative to the source tree).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${SCRIPT} first LIMIT_COUNT 1)
set(extra "")
if(first MATCHES "^#!(.*)$")
  separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
get_filename_component(src_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
execute_process(COMMAND ${BIN} --headless --data-dir ${WORK}/data --script ${SCRIPT}
                        --dump ${WORK}/dump.json ${extra}
                WORKING_DIRECTORY ${src_root}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "script ${SCRIPT} exited ${rc}")
endif()
