# On-screen checks of the renderer through hobrane-scene-view, in a virtual X display
# (xvfb-run) or, without one, on the display there is.
#   cmake -DVIEW=hobrane-scene-view -DPROBE=hobrane-png-probe -DOUT=dir -DMODE=screenshot|window
#         -P scene_view.cmake
# screenshot: a generated level at noon and at midnight; each PNG has the window's size and
#             many colours, and noon is clearly brighter than midnight.
# window:     the window goes to 1 × 1 and back, is minimised and restored, and drawing goes on
#             without an error; the last frame is a full-size picture again.
# growth:     a level drawn with geometry buffers that start tiny and have to grow many times
#             gives exactly the picture drawn with roomy ones.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cmake)

find_program(XVFB_RUN xvfb-run)
set(launcher)
if(XVFB_RUN)
  set(launcher ${XVFB_RUN} ${xvfb_args})
elseif(NOT DEFINED ENV{DISPLAY})
  message(FATAL_ERROR "no xvfb-run and no DISPLAY: run tools/install-deps.sh (xvfb, xauth)")
endif()
file(MAKE_DIRECTORY ${OUT})

include(${CMAKE_CURRENT_LIST_DIR}/picture_checks.cmake)

function(run_view name)
  execute_process(COMMAND ${launcher} ${VIEW} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "scene view (${name}) exited with ${rc}\n${out}\n${err}")
  endif()
  # The renderer reports every failed GL call and every refused target on standard error.
  if(err MATCHES "OpenGL error|renderer:|could not be drawn")
    message(FATAL_ERROR "scene view (${name}) reported a problem:\n${err}")
  endif()
  set(view_out "${out}" PARENT_SCOPE)
endfunction()


if(MODE STREQUAL "screenshot")
  foreach(shot noon:12 midnight:0)
    string(REPLACE ":" ";" parts ${shot})
    list(GET parts 0 name)
    list(GET parts 1 hour)
    set(file ${OUT}/${name}.png)
    file(REMOVE ${file})
    run_view(${name} --level=12345 --hour=${hour} --frames=5 --fixed-dt --screenshot=${file})
    if(NOT view_out MATCHES "Saved screenshot to ${file}")
      message(FATAL_ERROR "no \"Saved screenshot\" line for ${name}:\n${view_out}")
    endif()
    expect_full_picture(${file} ${name})
  endforeach()
  expect_noon_brighter(${noon_brightness} ${midnight_brightness})
elseif(MODE STREQUAL "window")
  set(file ${OUT}/after_resizing.png)
  file(REMOVE ${file})
  run_view(window --window-test --frames=90 --fixed-dt --screenshot=${file})
  expect_full_picture(${file} after)
elseif(MODE STREQUAL "growth")
  set(roomy ${OUT}/roomy.png)
  set(tiny ${OUT}/grown.png)
  file(REMOVE ${roomy} ${tiny})
  run_view(roomy --level=12345 --hour=12 --frames=5 --fixed-dt --screenshot=${roomy})
  run_view(grown --level=12345 --hour=12 --frames=5 --fixed-dt --geometry-capacity=1000 --screenshot=${tiny})
  expect_full_picture(${roomy} roomy)
  file(SHA256 ${roomy} roomy_hash)
  file(SHA256 ${tiny} tiny_hash)
  if(NOT roomy_hash STREQUAL tiny_hash)
    message(FATAL_ERROR "the level drawn from grown buffers differs from the one drawn from roomy ones")
  endif()
else()
  message(FATAL_ERROR "MODE must be screenshot, window or growth")
endif()
