# The game in a window under Xvfb (xvfb-run), played by the director with --quit-after, against
# the headless run of the same level:
#   cmake -DEXE=hobrane -DOUT=dir -DSEED=n -DSECONDS=s [-DFLAGS=<;-separated>] -P quit_after.cmake
# The played game must end by itself with status 0 and print the headless run's seed, result
# and rogues lines (its timing line has its shape; its figures are the window's). The headless
# run needs no display. Without xvfb-run the test is skipped.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/summary_lines.cmake)

xvfb_launcher_or_skip()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(ENV{HOBRANE_DATA_DIR} ${OUT})  # the played level is recorded here, not in the user's files


execute_process(COMMAND ${EXE} --simtest=${SECONDS} --seed=${SEED} ${FLAGS}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the headless run exited with ${rc}:\n${out}\n${err}")
endif()
summary_of("${out}" "the headless run" want)

# The largest game speed: every frame runs the most steps a frame may, so a level's minutes
# pass in a few seconds of frames.
set(play --seed=${SEED} --auto --skip-briefing --quit-after=${SECONDS} --speed=1000 --window=200x200
         --quality=low --mute --shift=0 ${FLAGS})
execute_process(COMMAND ${launcher} ${EXE} ${play}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hobrane ${play} exited with ${rc}:\n${out}\n${err}")
endif()
summary_of("${out}" "hobrane ${play}" got)
if(NOT got STREQUAL want)
  string(REPLACE ";" "\n" got "${got}")
  string(REPLACE ";" "\n" want "${want}")
  message(FATAL_ERROR "hobrane ${play} printed\n${got}\ninstead of the headless run's\n${want}")
endif()
