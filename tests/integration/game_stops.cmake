# The game under Xvfb (xvfb-run), stopped from outside while a level is played:
#   cmake -DEXE=hobrane -DOUT=dir -DMODE=... -P game_stops.cmake
# HUP, TERM:  the signal a closed terminal (HUP) or `kill` (TERM) sends, once the level's play
#             is recorded: the game closes as when the window is closed, with status 0 and the
#             level's score saved.
# file_size_limit: under `ulimit -f 0` every save fails with EFBIG instead of the signal
#             killing the game mid-save: the game ends normally (a screenshot to /dev/null ends
#             it), says that the levels could not be saved, keeps the old levels.cfg byte for
#             byte and leaves no temporary file.
# Without xvfb-run the test is skipped (tools/install-deps.sh installs it).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cmake)

xvfb_launcher_or_skip()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(ENV{HOBRANE_DATA_DIR} ${OUT})
set(store ${OUT}/levels.cfg)
set(level --seed=4242 --auto --skip-briefing)

if(MODE STREQUAL "HUP" OR MODE STREQUAL "TERM")
  # Started in the background by a shell that waits for the play to be recorded, plays on a
  # little, then sends the signal and hands on the game's own exit status.
  set(script [=[
"$0" "$@" & pid=$!
i=0
while [ $i -lt 1200 ] && ! grep -q plays "$STORE" 2>/dev/null; do sleep 0.1; i=$((i+1)); done
sleep 1
kill -"$SIGNAL" $pid
wait $pid
]=])
  set(ENV{STORE} ${store})
  set(ENV{SIGNAL} ${MODE})
  execute_process(COMMAND ${launcher} sh -c "${script}" ${EXE} ${level}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "SIG${MODE} ended the game with status ${rc}, not as a close:\n${out}\n${err}")
  endif()
  file(READ ${store} text)
  if(NOT text MATCHES "plays *= *1\n" OR NOT text MATCHES "best_score *= *[0-9]+")
    message(FATAL_ERROR "after SIG${MODE} levels.cfg holds no score for the level:\n${text}")
  endif()
elseif(MODE STREQUAL "file_size_limit")
  execute_process(COMMAND ${launcher} ${EXE} ${level} --shot-delay=0 --screenshot=/dev/null
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${store})
    message(FATAL_ERROR "the first run, without a limit, failed (${rc}) or saved nothing:\n${out}\n${err}")
  endif()
  file(READ ${store} before HEX)
  execute_process(COMMAND ${launcher} sh -c "ulimit -f 0 && exec \"$0\" \"$@\"" ${EXE} ${level}
                          --shot-delay=0 --screenshot=/dev/null
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "under `ulimit -f 0` the game ended with ${rc}:\n${out}\n${err}")
  endif()
  if(NOT err MATCHES "could not save the played levels to [^\n]*: File too large")
    message(FATAL_ERROR "the failed save was not reported with its reason:\n${err}")
  endif()
  file(READ ${store} after HEX)
  if(NOT after STREQUAL before)
    message(FATAL_ERROR "levels.cfg changed although no save could be written")
  endif()
  file(GLOB left RELATIVE ${OUT} ${OUT}/*)
  if(NOT left STREQUAL "levels.cfg")
    message(FATAL_ERROR "files left beside levels.cfg after the failed saves: ${left}")
  endif()
else()
  message(FATAL_ERROR "MODE must be HUP, TERM or file_size_limit")
endif()
