# The game with no display at all (the test registration removes DISPLAY and WAYLAND_DISPLAY):
#   cmake -DEXE=hobrane -DOUT=dir -P no_display.cmake
# - a level start cannot open its window: a clear message on standard error, a failure status,
#   nothing started;
# - --simtest takes precedence over --screenshot: the headless run prints its four lines and no
#   picture is taken (there would be no window to take it from).
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY ${OUT})
set(ENV{HOBRANE_DATA_DIR} ${OUT})

execute_process(COMMAND ${EXE} --seed=12345 --auto --screenshot=${OUT}/never.png --shot-delay=0
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(rc EQUAL 0)
  message(FATAL_ERROR "without a display the game exited with status 0:\n${out}\n${err}")
endif()
if(NOT err MATCHES "hobrane: [^\n]*display")
  message(FATAL_ERROR "without a display the game said nothing clear on standard error:\n${err}")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "without a display the game still printed:\n${out}")
endif()

file(REMOVE ${OUT}/simtest.png)
execute_process(COMMAND ${EXE} --simtest=0 --screenshot=${OUT}/simtest.png --shot-delay=0 --seed=12345
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the headless run with a screenshot asked for exited with ${rc}:\n${out}\n${err}")
endif()
string(REGEX MATCHALL "(^|\n)SIMTEST [^\n]*" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 4 OR out MATCHES "Saved screenshot|Level ")
  message(FATAL_ERROR "the headless run with a screenshot asked for printed:\n${out}")
endif()
if(EXISTS ${OUT}/simtest.png)
  message(FATAL_ERROR "the headless run took a screenshot")
endif()
