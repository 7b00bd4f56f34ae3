# Plays the demo race with the debug console opened by both Shift keys, the profiler's display
# turned on by B and the console's Profiler page opened, and checks that the last dumped frame
# shows the console's focused row (its box colour) and the profiler's green frame-rate bar, and
# that the page, one of the console's widest, lies inside the view: no row box touches its left
# or right edge. The HUD is drawn under the console: none of its red needles shows through the
# page's rows.
# -DBUILD=<build dir> -DGAME=<tz2> -DCHECK=<tz2_pngcheck> -DCOUNT=<tz2_colourcount> -DDIR=<scratch>
# -DSTEPS=<steps> -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
demo_race_scripted_frames(60)
demo_race_play(-checkpoints 0)
file(GLOB frames ${DIR}/frames/frame_*.png)
list(LENGTH frames n)
if(n EQUAL 0)
  message(FATAL_ERROR "no frames dumped")
endif()
list(SORT frames)
list(GET frames -1 last)
execute_process(COMMAND ${_emu} ${CHECK} --shade 6666FF --shade 00FF00 800 600 2 ${last}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the last frame does not show the console and the profiler: ${err}")
endif()
# The boxes of the rows, focused and not, and their border.
set(boxes 6666FF 4C4CCC 000066)
foreach(edge "0 0 4 600" "796 0 4 600" "0 0 800 600")
  separate_arguments(rect UNIX_COMMAND "${edge}")
  execute_process(COMMAND ${_emu} ${COUNT} ${last} --rect ${rect} ${boxes} RESULT_VARIABLE rc OUTPUT_VARIABLE counts
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot count the colours of ${last}: ${err}")
  endif()
  string(REGEX MATCHALL "[0-9A-F]+ [0-9]+" lines "${counts}")
  set(total 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9A-F]+ " "" n "${line}")
    math(EXPR total "${total} + ${n}")
  endforeach()
  if(edge STREQUAL "0 0 800 600")
    if(total LESS 1000)
      message(FATAL_ERROR "the Profiler page's rows are missing: ${counts}")
    endif()
  elseif(NOT total EQUAL 0)
    message(FATAL_ERROR "the Profiler page runs past the view's edge (${edge}): ${counts}")
  endif()
endforeach()
# The page's rows, from its title to its last row (Section Display), where the HUD's dials stand.
execute_process(COMMAND ${_emu} ${COUNT} ${last} --rect 136 160 528 282 =FF2020 RESULT_VARIABLE rc OUTPUT_VARIABLE counts
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT counts MATCHES "FF2020 0\n")
  message(FATAL_ERROR "the HUD's needles are drawn over the console's rows: ${counts}${err}")
endif()
