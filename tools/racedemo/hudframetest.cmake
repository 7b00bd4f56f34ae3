# Plays the demo circuit with the drive script and checks that the last dumped frame shows the
# HUD's instruments over the race: the track map's grey strip and the rear-view mirror's grey edge.
# -DBUILD=<build dir> -DGAME=<tz2> -DCHECK=<tz2_pngcheck> -DDIR=<scratch> -DSTEPS=<steps>
# -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
demo_race_scripted_frames(60)
set(course -track 1 -laps 2)
demo_race_play(-aicops 0 -checkpoints 0)
file(GLOB frames ${DIR}/frames/frame_*.png)
if(NOT frames)
  message(FATAL_ERROR "no frames dumped")
endif()
list(SORT frames)
list(GET frames -1 last)
execute_process(COMMAND ${_emu} ${CHECK} --shade C0C0C0 --shade 606060 800 600 2 ${last}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the last frame does not show the track map and the mirror: ${err}")
endif()
