# A shift played in a window under Xvfb (xvfb-run) by the director, recorded, and its replay run
# headless:
#   cmake -DEXE=hobrane -DOUT=dir -DSEED=n -DSECONDS=s [-DFLAGS=<;-separated>] -P shift_replay.cmake
# The played game must end at the shift's report by itself (--quit-after-shift) with status 0,
# write the replay asked for, and `hobrane --simtest --replay=FILE` must print the same seed,
# result, rogues and SHIFT lines (the timings are each run's own). Without xvfb-run the test
# is skipped.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cmake)

xvfb_launcher_or_skip()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(ENV{HOBRANE_DATA_DIR} ${OUT})  # the played level and the store's replays go here
set(replay ${OUT}/shift.replay)

# The summary lines but the timings.
function(comparable text out_var)
  string(REGEX MATCHALL "(SIMTEST|SHIFT) [^\n]*" lines "${text}")
  list(FILTER lines EXCLUDE REGEX "^SIMTEST timings:")
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

set(play --seed=${SEED} --auto --skip-briefing --shift=${SECONDS} --record=${replay} --quit-after-shift
         --speed=1000 --window=200x200 --quality=low --mute ${FLAGS})
execute_process(COMMAND ${launcher} ${EXE} ${play}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hobrane ${play} exited with ${rc}:\n${out}\n${err}")
endif()
comparable("${out}" played)
list(LENGTH played count)
if(NOT count EQUAL 4)
  message(FATAL_ERROR "hobrane ${play} printed ${count} summary lines, not the seed, result, rogues and SHIFT lines:\n${out}")
endif()
if(NOT EXISTS ${replay})
  message(FATAL_ERROR "hobrane ${play} wrote no replay to ${replay}:\n${err}")
endif()

execute_process(COMMAND ${EXE} --simtest --replay=${replay}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hobrane --simtest --replay exited with ${rc}:\n${out}\n${err}")
endif()
comparable("${out}" replayed)
if(NOT replayed STREQUAL played)
  string(REPLACE ";" "\n" played "${played}")
  string(REPLACE ";" "\n" replayed "${replayed}")
  message(FATAL_ERROR "the replay printed\n${replayed}\ninstead of the played shift's\n${played}")
endif()
