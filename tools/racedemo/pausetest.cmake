# Plays the demo race with Esc three seconds in and Enter a second later (the pause page's focused
# Resume button), and checks that the pause held the race's clock while its page was drawn: more
# frames are dumped than the race's steps alone give, and the race went on to its end.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch> -DSTEPS=<steps> -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
demo_race_scripted_frames(20)
demo_race_play(-checkpoints 0)
file(GLOB frames ${DIR}/frames/frame_*.png)
list(LENGTH frames n)
math(EXPR unpaused "${STEPS} / 20 + 1")
if(NOT n GREATER unpaused)
  message(FATAL_ERROR "${n} frames for ${STEPS} steps: the race did not pause")
endif()
file(STRINGS ${DIR}/root/c/stdout.txt ends REGEX "FE::RunRace end: racer 0 ")
if(ends STREQUAL "")
  message(FATAL_ERROR "the race did not go on to its end after the pause")
endif()
