# Standard output that cannot be written (a full disk: /dev/full) fails the run:
#   cmake -DEXE=hobrane -DARGS=<;-separated arguments> -P full_stdout.cmake
# the program ends with a non-zero status and says so in one line on standard error; the same
# run into a working file ends with status 0 and writes its output.
if(NOT EXISTS /dev/full)
  message("SKIPPED: there is no /dev/full here")
  return()
endif()
execute_process(COMMAND ${EXE} ${ARGS} OUTPUT_FILE /dev/full RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "hobrane ${ARGS} >/dev/full exited with 0, its output lost\n${err}")
endif()
if(NOT err MATCHES "^hobrane: could not write to standard output: [^\n]+\n$")
  message(FATAL_ERROR "hobrane ${ARGS} >/dev/full did not say, in one line, that its output was lost:\n${err}")
endif()
execute_process(COMMAND ${EXE} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR out STREQUAL "" OR err MATCHES "standard output")
  message(FATAL_ERROR "hobrane ${ARGS} to a pipe exited with ${rc}:\n${out}\n${err}")
endif()
