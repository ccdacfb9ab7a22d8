# The game itself in a virtual X display (xvfb-run), as a player would start it:
#   cmake -DEXE=hobrane -DPROBE=hobrane-png-probe -DOUT=dir -DMODE=... -P game_screenshot.cmake
# screenshot:  `--seed=12345 --auto --skip-briefing` at noon and at midnight, each saved after a
#              short delay: the "Level" and "Saved screenshot to" lines, a PNG of the window's
#              1280 x 720 with thousands of colours, and noon clearly brighter than midnight.
# failed_save: a screenshot into a folder that does not exist, or to a full disk (/dev/full),
#              is not announced as saved, says why on standard error, leaves no file and ends
#              with a failure status.
# Without xvfb-run the test is skipped (tools/install-deps.sh installs it).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cmake)

xvfb_launcher_or_skip()
file(MAKE_DIRECTORY ${OUT})
# The game records every level it plays: keep that away from the player's own file.
set(ENV{HOBRANE_DATA_DIR} ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/picture_checks.cmake)

function(run_game name)
  execute_process(COMMAND ${launcher} ${EXE} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  set(game_rc "${rc}" PARENT_SCOPE)
  set(game_out "${out}" PARENT_SCOPE)
  set(game_err "${err}" PARENT_SCOPE)
endfunction()

function(expect_clean_run name)
  if(NOT game_rc EQUAL 0)
    message(FATAL_ERROR "hobrane (${name}) exited with ${game_rc}\n${game_out}\n${game_err}")
  endif()
  # The renderer reports every failed GL call and every refused target on standard error.
  if(game_err MATCHES "OpenGL error|renderer:|could not")
    message(FATAL_ERROR "hobrane (${name}) reported a problem:\n${game_err}")
  endif()
  if(NOT game_out MATCHES "(^|\n)Level 12345: generate [0-9]+ ms, mesh [0-9]+ ms\n")
    message(FATAL_ERROR "hobrane (${name}) printed no level timing line:\n${game_out}")
  endif()
endfunction()


if(MODE STREQUAL "screenshot")
  foreach(shot noon:12 midnight:0)
    string(REPLACE ":" ";" parts ${shot})
    list(GET parts 0 name)
    list(GET parts 1 hour)
    set(file ${OUT}/${name}.png)
    file(REMOVE ${file})
    run_game(${name} --seed=12345 --auto --skip-briefing --hour=${hour} --shot-delay=1 --screenshot=${file})
    expect_clean_run(${name})
    if(NOT game_out MATCHES "(^|\n)Saved screenshot to ${file}\n")
      message(FATAL_ERROR "no \"Saved screenshot to ${file}\" line for ${name}:\n${game_out}")
    endif()
    expect_full_picture(${file} ${name})
  endforeach()
  expect_noon_brighter(${noon_brightness} ${midnight_brightness})
elseif(MODE STREQUAL "failed_save")
  set(file ${OUT}/missing-folder/shot.png)
  file(REMOVE_RECURSE ${OUT}/missing-folder)
  # Each case: the file|what standard error must say.
  set(cases "${file}|could not save the screenshot to ${file}: No such file or directory\n")
  if(EXISTS /dev/full)
    # A full disk, where every write fails.
    list(APPEND cases "/dev/full|could not save the screenshot to /dev/full: No space left on device\n")
  endif()
  foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 shot)
    list(GET parts 1 reason)
    run_game(failed_save --seed=12345 --auto --skip-briefing --shot-delay=0 --screenshot=${shot})
    if(game_rc EQUAL 0)
      message(FATAL_ERROR "a screenshot that could not be written to ${shot} ended with status 0\n${game_out}\n${game_err}")
    endif()
    if(game_out MATCHES "Saved screenshot")
      message(FATAL_ERROR "a screenshot that could not be written was announced as saved:\n${game_out}")
    endif()
    if(NOT game_err MATCHES "${reason}")
      message(FATAL_ERROR "no reason given for the failed screenshot to ${shot}:\n${game_err}")
    endif()
  endforeach()
  if(EXISTS ${file})
    message(FATAL_ERROR "${file} exists after a failed save")
  endif()
else()
  message(FATAL_ERROR "MODE must be screenshot or failed_save")
endif()
