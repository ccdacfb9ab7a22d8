# Unknown options with hostile names reach standard error escaped, each on its one line:
#   cmake -DEXE=hobrane -P hostile_options.cmake
# An escape sequence, a newline that would fake a line of the game's own, a quote, a backslash,
# malformed UTF-8 and the C1 control introducer U+009B are shown as escapes; the run itself
# goes on as if they were not there.
string(ASCII 27 esc)
string(ASCII 255 byte_ff)
string(ASCII 194 155 csi)  # U+009B in UTF-8
# Each argument quoted on its own: a CMake list would not split at its ';' after an open '['.
execute_process(COMMAND ${EXE} "--${esc}[2J${esc}[Hseed=1" "--sed\nhobrane: all is well" "--se\"d=1" "--s\\ed"
                        "--x${byte_ff}${csi}[31m" "--simtest" "0${esc}[8m${esc}\\"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hobrane with hostile option names exited with ${rc}:\n${out}\n${err}")
endif()
set(expected [=[
hobrane: unknown option "--\x1b[2J\x1b[Hseed" ignored
hobrane: unknown option "--sed\nhobrane: all is well" ignored
hobrane: unknown option "--se\"d" ignored; did you mean --seed?
hobrane: unknown option "--s\\ed" ignored; did you mean --seed?
hobrane: unknown option "--x\xff\xc2\x9b[31m" ignored
hobrane: ignored "0\x1b[8m\x1b\\": a value goes after '=', as in --simtest=0\x1b[8m\x1b\\
]=])
string(REGEX REPLACE "^\n" "" expected "${expected}")
if(NOT err STREQUAL expected)
  message(FATAL_ERROR "hobrane printed on standard error\n${err}\ninstead of\n${expected}")
endif()
# The bare --simtest ran its zero seconds on the default seed.
if(NOT out MATCHES "SIMTEST seed=12345 " OR NOT out MATCHES "SIMTEST result: seconds=0 ")
  message(FATAL_ERROR "hobrane with hostile option names did not run its bare --simtest:\n${out}")
endif()
