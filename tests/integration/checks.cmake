# The game's unattended checks in a virtual X display, as CI and a developer run them:
#   cmake -DEXE=hobrane -DARGS=<;-separated> -DOUT=dir [-DGOLDEN=file] [-DRUNS=n]
#         [-DEXPECT=<regex>] [-DEXPECT2=<regex>] [-DREJECT=<regex>] [-DSTATUS=n] -P checks.cmake
# Every run starts with a fresh data directory and must exit with STATUS (default 0: every
# result as expected; 1: a check failed or could not be made). The level timing lines are
# left out; what remains must equal GOLDEN's lines that do not begin with '#', in every run.
# EXPECT and EXPECT2 must each match somewhere in the output, REJECT nowhere.
# Without xvfb-run the test is skipped (tools/install-deps.sh installs it).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cmake)

xvfb_launcher_or_skip()
if(NOT DEFINED RUNS)
  set(RUNS 1)
endif()
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
if(DEFINED GOLDEN)
  file(STRINGS ${GOLDEN} golden)
  list(FILTER golden EXCLUDE REGEX "^#")
endif()

foreach(run RANGE 1 ${RUNS})
  set(dir ${OUT}/run${run})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  set(ENV{HOBRANE_DATA_DIR} ${dir})
  execute_process(COMMAND ${launcher} ${EXE} ${ARGS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(NOT rc STREQUAL STATUS)
    message(FATAL_ERROR "run ${run}: hobrane ${ARGS} exited with ${rc}, not ${STATUS}:\n${out}\n${err}")
  endif()
  foreach(expected IN ITEMS "${EXPECT}" "${EXPECT2}")
    if(NOT expected STREQUAL "" AND NOT out MATCHES "${expected}")
      message(FATAL_ERROR "run ${run}: hobrane ${ARGS} printed no match for ${expected}:\n${out}")
    endif()
  endforeach()
  if(DEFINED REJECT AND out MATCHES "${REJECT}")
    message(FATAL_ERROR "run ${run}: hobrane ${ARGS} printed what it should not (${REJECT}):\n${out}")
  endif()
  if(DEFINED GOLDEN)
    # Lines keep their trailing spaces: "BRIEFING 7/6 closed: " ends in one.
    string(REGEX REPLACE "\n$" "" text "${out}")
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    list(FILTER lines EXCLUDE REGEX "^Level [0-9]+: generate [0-9]+ ms, mesh [0-9]+ ms$")
    if(NOT lines STREQUAL golden)
      string(REPLACE ";" "\n" got "${lines}")
      string(REPLACE ";" "\n" want "${golden}")
      message(FATAL_ERROR "run ${run}: hobrane ${ARGS} printed\n${got}\ninstead of\n${want}")
    endif()
  endif()
endforeach()
