# The game's sound as it leaves the program: --seed=12345 --taptest in a virtual X display,
# recorded through SDL's disk audio driver (raw float32 stereo at 48 kHz), read with sox:
#   cmake -DEXE=hobrane -DOUT=dir -P audio_recording.cmake
# The check ends just after it crashes a car in view, and the crash rings out before the
# sound closes (the program waits for it), so the last 3 seconds must hold the loudest
# moment of the recording, clearly louder than what came before; what came before must not
# be silent (engines, ambience); and no sample may leave [-1, 1]. Skipped where xvfb-run or
# sox is missing.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/xvfb_display.cmake)

find_program(XVFB_RUN xvfb-run)
find_program(SOX sox)
if(NOT XVFB_RUN OR NOT SOX)
  message("SKIPPED: xvfb-run or sox is missing (tools/install-deps.sh installs both)")
  return()
endif()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/data)
set(raw ${OUT}/sound.raw)
set(wav ${OUT}/sound.wav)
set(ENV{HOBRANE_DATA_DIR} ${OUT}/data)
set(ENV{SDL_AUDIODRIVER} disk)
set(ENV{SDL_DISKAUDIOFILE} ${raw})
execute_process(COMMAND ${XVFB_RUN} ${xvfb_args} ${EXE} --seed=12345 --taptest
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "hobrane --seed=12345 --taptest exited with ${rc}:\n${out}\n${err}")
endif()
if(NOT out MATCHES "TAPTEST wreck tap")
  message(FATAL_ERROR "the tap check did not reach its wreck:\n${out}")
endif()
execute_process(COMMAND ${SOX} -t raw -r 48000 -e floating-point -b 32 -c 2 ${raw} ${wav} RESULT_VARIABLE rc
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sox could not read the recording: ${err}")
endif()

# One value of sox's statistics ("Pk lev dB", "RMS lev dB", "Max level", "Min level") over the
# stretch from start for length seconds (to the end when length is empty).
function(sound_stat result key start length)
  set(range trim ${start})
  if(NOT length STREQUAL "")
    list(APPEND range ${length})
  endif()
  execute_process(COMMAND ${SOX} ${wav} -n ${range} stats ERROR_VARIABLE stats RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "sox stats failed: ${stats}")
  endif()
  string(REGEX MATCH "${key} +([-0-9.inf]+)" found "${stats}")
  if(NOT found)
    message(FATAL_ERROR "no ${key} in sox's statistics:\n${stats}")
  endif()
  set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${SOX} --i -D ${wav} OUTPUT_VARIABLE duration OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT duration MATCHES "^([0-9]+)\\.?([0-9]*)$" OR duration LESS 3.3)
  message(FATAL_ERROR "the recording is only '${duration}' s long")
endif()
string(SUBSTRING "${CMAKE_MATCH_2}000" 0 3 millis)
math(EXPR end_ms "${CMAKE_MATCH_1} * 1000 + ${millis}")
math(EXPR tail_ms "${end_ms} - 3000")
math(EXPR before_ms "${end_ms} - 5500")
if(before_ms LESS 0)
  set(before_ms 0)
endif()
math(EXPR before_length_ms "${tail_ms} - ${before_ms}")
# sox takes seconds: milliseconds written with three decimals.
foreach(v tail before before_length)
  math(EXPR whole "${${v}_ms} / 1000")
  math(EXPR part "${${v}_ms} % 1000 + 1000")
  string(SUBSTRING "${part}" 1 3 part)
  set(${v} "${whole}.${part}")
endforeach()

sound_stat(max "Max level" 0 "")
sound_stat(min "Min level" 0 "")
sound_stat(peak_all "Pk lev dB" 0 "")
sound_stat(peak_tail "Pk lev dB" ${tail} "")
sound_stat(peak_before "Pk lev dB" ${before} ${before_length})
sound_stat(rms_before "RMS lev dB" ${before} ${before_length})
message("recording ${duration} s: samples ${min} ... ${max}, peak ${peak_all} dB; the last 3 s: peak "
        "${peak_tail} dB; ${before_length} s before them: peak ${peak_before} dB, rms ${rms_before} dB")

if(max GREATER 1.0 OR min LESS -1.0)
  message(FATAL_ERROR "the sound leaves [-1, 1]: ${min} ... ${max}")
endif()
if(NOT peak_tail STREQUAL peak_all)
  message(FATAL_ERROR "the loudest moment (${peak_all} dB) is not the crash at the end (${peak_tail} dB)")
endif()
if(peak_tail LESS -12)
  message(FATAL_ERROR "the crash in view peaks at only ${peak_tail} dB")
endif()
if(rms_before STREQUAL "-inf" OR rms_before LESS -70)
  message(FATAL_ERROR "the recording is silent before the crash (rms ${rms_before} dB)")
endif()
# The crash stands out: at least 6 dB over the loudest moment before it (whole decibels).
string(REGEX REPLACE "\\..*" "" loud "${peak_tail}")
math(EXPR needed "${loud} - 6")
if(NOT peak_before LESS needed)
  message(FATAL_ERROR "the crash (${peak_tail} dB) hardly stands out from before it (${peak_before} dB)")
endif()
