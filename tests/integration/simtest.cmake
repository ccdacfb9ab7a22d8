# Runs `hobrane` headless and checks its four summary lines.
#   -DEXE=<hobrane> -DARGS=<;-separated arguments>
#   -DGOLDEN=<file>  the seed, result and rogues lines must equal the file's lines that do not
#                    begin with '#'; or
#   -DREPEAT=ON      a second run must print the same seed, result and rogues lines;
#   -DSECONDS=<n>    the result line must say it ran n seconds;
#   -DSTDERR_GOLDEN=<file>  standard error must be the file's text exactly (else it is not
#                    looked at);
#   -DSHIFT=ON       a run with --shift: a fifth line, the SHIFT line, follows the four and is
#                    compared and repeated with them.
# The timing line must always have its shape. No display is needed: the test registration
# removes DISPLAY from the environment.

include(${CMAKE_CURRENT_LIST_DIR}/summary_lines.cmake)

function(simtest_lines out_var)
  execute_process(COMMAND ${EXE} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hobrane ${ARGS} exited with ${rc}:\n${out}\n${err}")
  endif()
  # The four lines (and the SHIFT line of a shift) and nothing else.
  set(expected 4)
  if(SHIFT)
    set(expected 5)
  endif()
  string(REGEX REPLACE "\n$" "" all "${out}")
  string(REPLACE "\n" ";" all "${all}")
  list(LENGTH all count)
  if(NOT count EQUAL expected)
    message(FATAL_ERROR "hobrane ${ARGS} printed ${count} lines, not ${expected}:\n${out}")
  endif()
  summary_of("${out}" "hobrane ${ARGS}" lines)
  if(SHIFT)
    list(GET all 4 shift_line)
    if(NOT shift_line MATCHES "^SHIFT seconds=[0-9]+ stars=[0-3] par: passed=[0-9]+ crashes=[0-9]+ score=-?[0-9]+$")
      message(FATAL_ERROR "hobrane ${ARGS}: unexpected SHIFT line: ${shift_line}")
    endif()
    list(APPEND lines "${shift_line}")
  endif()
  if(DEFINED SECONDS AND NOT out MATCHES "\nSIMTEST result: seconds=${SECONDS} ")
    message(FATAL_ERROR "hobrane ${ARGS} did not run ${SECONDS} seconds:\n${out}")
  endif()
  if(DEFINED STDERR_GOLDEN)
    file(READ ${STDERR_GOLDEN} want)
    if(NOT err STREQUAL want)
      message(FATAL_ERROR "hobrane ${ARGS} printed on standard error\n${err}\ninstead of\n${want}")
    endif()
  endif()
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

simtest_lines(first)

if(DEFINED GOLDEN)
  file(STRINGS ${GOLDEN} golden)
  list(FILTER golden EXCLUDE REGEX "^#")
  if(NOT first STREQUAL golden)
    string(REPLACE ";" "\n" got "${first}")
    string(REPLACE ";" "\n" want "${golden}")
    message(FATAL_ERROR "hobrane ${ARGS} printed\n${got}\ninstead of\n${want}")
  endif()
endif()

if(REPEAT)
  simtest_lines(second)
  if(NOT first STREQUAL second)
    string(REPLACE ";" "\n" a "${first}")
    string(REPLACE ";" "\n" b "${second}")
    message(FATAL_ERROR "two runs of hobrane ${ARGS} differ:\n${a}\n---\n${b}")
  endif()
endif()
