# Plays the demo race with the debug console opened by both Shift keys and the profiler's display
# turned on by B, and checks that the last dumped frame shows the console's focused row (its box
# colour) and the profiler's green frame-rate bar.
# -DBUILD=<build dir> -DGAME=<tz2> -DCHECK=<tz2_pngcheck> -DDIR=<scratch> -DSTEPS=<steps>
# -DSCRIPT=<input script>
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
