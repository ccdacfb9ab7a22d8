# Checks that the committed src/core/unicode_lower_table.cpp is exactly what the generator
# writes from the installed UnicodeData.txt today.
#   cmake -DTOOL=<hobrane-unicode-table> -DSRC=<source dir> -DOUT=<scratch file> -P unicode_table.cmake

set(data_file /usr/share/unicode/UnicodeData.txt)

foreach(var TOOL SRC OUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "unicode_table.cmake: pass -D${var}=...")
  endif()
endforeach()

set(committed ${SRC}/src/core/unicode_lower_table.cpp)

if(NOT EXISTS ${data_file})
  message(FATAL_ERROR
    "${data_file} is missing, so the lower-case table cannot be checked. "
    "Install it with tools/install-deps.sh (Debian package unicode-data).")
endif()
if(NOT EXISTS ${committed})
  message(FATAL_ERROR "${committed} is missing.")
endif()

file(REMOVE ${OUT})
execute_process(
  COMMAND ${TOOL} ${data_file} ${OUT}
  RESULT_VARIABLE tool_result
  OUTPUT_VARIABLE tool_output
  ERROR_VARIABLE tool_output)
if(NOT tool_result EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed (${tool_result}):\n${tool_output}")
endif()
if(NOT EXISTS ${OUT})
  message(FATAL_ERROR "${TOOL} exited 0 but wrote no ${OUT}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${committed}
  RESULT_VARIABLE compare_result)
if(NOT compare_result EQUAL 0)
  message(FATAL_ERROR
    "${committed} is out of date with ${data_file}.\n"
    "Freshly generated: ${OUT}\n"
    "Regenerate it from the source directory with:\n"
    "  ${TOOL} ${data_file} src/core/unicode_lower_table.cpp\n"
    "and commit the result (do not edit it by hand).")
endif()

message(STATUS "unicode_lower_table.cpp matches ${data_file}")
