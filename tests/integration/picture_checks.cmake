# Picture checks shared by the on-screen tests; needs PROBE, the png probe program.

# Reads a PNG's width, height, distinct colours and mean brightness into <prefix>_*.
function(probe file prefix)
  execute_process(COMMAND ${PROBE} ${file} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot read ${file}")
  endif()
  foreach(key width height colours brightness)
    string(REGEX MATCH "${key} ([0-9.]+)" found "${out}")
    if(NOT found)
      message(FATAL_ERROR "png probe gave no ${key} for ${file}:\n${out}")
    endif()
    set(${prefix}_${key} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endforeach()
endfunction()

# Fails unless the picture fills the 1280 x 720 window with a drawn scene; sets
# <prefix>_brightness.
function(expect_full_picture file prefix)
  probe(${file} p)
  if(NOT p_width EQUAL 1280 OR NOT p_height EQUAL 720)
    message(FATAL_ERROR "${file} is ${p_width} x ${p_height}, not the window's 1280 x 720")
  endif()
  # A blank or flat frame has a handful of colours; a drawn diorama has thousands.
  if(p_colours LESS 2000)
    message(FATAL_ERROR "${file} has only ${p_colours} colours: the frame looks blank")
  endif()
  set(${prefix}_brightness ${p_brightness} PARENT_SCOPE)
endfunction()

# Fails unless the noon picture is more than twice as bright as the midnight one. Brightness is
# printed with two decimals: compare it in hundredths, as whole numbers.
function(expect_noon_brighter noon midnight)
  string(REPLACE "." "" noon_b "${noon}")
  string(REPLACE "." "" midnight_b "${midnight}")
  math(EXPR margin "${midnight_b} * 2")
  if(NOT noon_b GREATER margin)
    message(FATAL_ERROR "noon (${noon}) is not clearly brighter than midnight (${midnight})")
  endif()
  message(STATUS "noon ${noon}, midnight ${midnight}")
endfunction()
