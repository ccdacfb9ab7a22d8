# The four SIMTEST summary lines of a run's output (a headless run, or a played one that ended
# with --quit-after): summary_of(text what out_var) sets out_var to the seed, result and rogues
# lines, after checking there are four and that the timing line has its shape.
function(summary_of text what out_var)
  string(REGEX MATCHALL "SIMTEST [^\n]*" lines "${text}")
  list(LENGTH lines count)
  if(NOT count EQUAL 4)
    message(FATAL_ERROR "${what} printed ${count} summary lines, not 4:\n${text}")
  endif()
  list(GET lines 1 timings)
  if(NOT timings MATCHES "^SIMTEST timings: generate=[0-9]+ms mesh=[0-9]+ms sim=[0-9]+ms$")
    message(FATAL_ERROR "${what}: unexpected timing line: ${timings}")
  endif()
  list(REMOVE_AT lines 1)
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()
