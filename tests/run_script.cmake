# Plays one script through the real binary in a fresh data folder: headless, or with
# -DWINDOW=ON in a window on a virtual X server (skipped when there is none).
# A first line "#! ARGS" adds command-line arguments (paths relative to the source tree).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${SCRIPT} first LIMIT_COUNT 1)
set(extra "")
if(first MATCHES "^#!(.*)$")
  separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
get_filename_component(src_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(launch ${BIN} --headless)
if(WINDOW)
  find_program(XVFB_RUN xvfb-run)
  find_program(XVFB Xvfb)
  if(NOT XVFB_RUN OR NOT XVFB)
    message("SKIP: xvfb-run or Xvfb is not installed")
    return()
  endif()
  set(ENV{SDL_AUDIODRIVER} dummy)
  set(launch ${XVFB_RUN} -a -s "-screen 0 1280x720x24" ${BIN})
endif()
execute_process(COMMAND ${launch} --data-dir ${WORK}/data --script ${SCRIPT}
                        --dump ${WORK}/dump.json ${extra}
                WORKING_DIRECTORY ${src_root}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "script ${SCRIPT} exited ${rc}")
endif()
