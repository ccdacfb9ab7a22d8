# Standard output that cannot be written (a full disk: /dev/full) fails the run:
#   cmake -DEXE=hobrane -DARGS=<;-separated arguments> [-DWINDOW=ON] -P full_stdout.cmake
# the program ends with a non-zero status and says so in one line on standard error; the same
# run into a working file ends with status 0 and writes its output. WINDOW runs the game in a
# window under xvfb-run (skipped without it), where standard error may also carry the game's
# other notes (no sound device), so the line must be its last and only one of its kind.
if(NOT EXISTS /dev/full)
  message("SKIPPED: there is no /dev/full here")
  return()
endif()
set(launcher)
set(said_once "^hobrane: could not write to standard output: [^\n]+\n$")
if(WINDOW)
  include(${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cmake)
  xvfb_launcher_or_skip()
  set(said_once "^([^\n]*\n)*hobrane: could not write to standard output: [^\n]+\n$")
endif()
execute_process(COMMAND ${launcher} ${EXE} ${ARGS} OUTPUT_FILE /dev/full RESULT_VARIABLE rc ERROR_VARIABLE err
                TIMEOUT 600)
if(rc EQUAL 0)
  message(FATAL_ERROR "hobrane ${ARGS} >/dev/full exited with 0, its output lost\n${err}")
endif()
string(REGEX MATCHALL "standard output" mentions "${err}")
list(LENGTH mentions count)
if(NOT err MATCHES "${said_once}" OR NOT count EQUAL 1)
  message(FATAL_ERROR "hobrane ${ARGS} >/dev/full did not say, in one line, that its output was lost:\n${err}")
endif()
execute_process(COMMAND ${launcher} ${EXE} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 600)
if(NOT rc EQUAL 0 OR out STREQUAL "" OR err MATCHES "standard output")
  message(FATAL_ERROR "hobrane ${ARGS} to a pipe exited with ${rc}:\n${out}\n${err}")
endif()
