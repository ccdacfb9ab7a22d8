# Runs `hobrane` headless and checks its four summary lines.
#   -DEXE=<hobrane> -DARGS=<;-separated arguments>
#   -DGOLDEN=<file>  the seed, result and rogues lines must equal the file's lines that do not
#                    begin with '#'; or
#   -DREPEAT=ON      a second run must print the same seed, result and rogues lines.
# The timing line must always have its shape. No display is needed: the test registration
# removes DISPLAY from the environment.

function(simtest_lines out_var)
  execute_process(COMMAND ${EXE} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "hobrane ${ARGS} exited with ${rc}:\n${out}\n${err}")
  endif()
  string(REGEX REPLACE "\n$" "" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  list(LENGTH lines count)
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "hobrane ${ARGS} printed ${count} lines, not 4:\n${out}")
  endif()
  list(GET lines 1 timings)
  if(NOT timings MATCHES "^SIMTEST timings: generate=[0-9]+ms mesh=[0-9]+ms sim=[0-9]+ms$")
    message(FATAL_ERROR "unexpected timing line: ${timings}")
  endif()
  list(REMOVE_AT lines 1)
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
