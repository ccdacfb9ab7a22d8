# xvfb-run's arguments for a window test's virtual display, included by the scripts that open
# windows. The window tests run side by side, so each one starts its search for a free display
# at a number of its own (-DXVFB_SERVERNUM, handed out by tests/CMakeLists.txt; 99 when a
# script is run by hand), and -a moves on to the next free number when that one is taken (by a
# display still closing, or by a test of another build tree on the same machine). -n must come
# before -a: xvfb-run starts the search when it reads -a.
if(NOT DEFINED XVFB_SERVERNUM)
  set(XVFB_SERVERNUM 99)
endif()
# -noreset: when the game closes its connection the server would reset and signal xvfb-run,
# which, caught in its clean-up, then fails the run ("problem while cleaning up temporary
# directory", status 5) now and then on a busy machine.
set(xvfb_args -n ${XVFB_SERVERNUM} -a -s "-screen 0 1280x720x24 -noreset")

# The command prefix that runs a program in such a display, as `launcher`; without xvfb-run
# the calling script says the test is skipped and ends (a macro, so its return() ends the
# script that called it).
macro(xvfb_launcher_or_skip)
  find_program(XVFB_RUN xvfb-run)
  if(NOT XVFB_RUN)
    message("SKIPPED: xvfb-run is missing, so the game cannot open a window here (tools/install-deps.sh installs xvfb)")
    return()
  endif()
  set(launcher ${XVFB_RUN} ${xvfb_args})
endmacro()
