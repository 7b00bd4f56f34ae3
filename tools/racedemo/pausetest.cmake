# Plays the demo race with Esc three seconds in and Enter a second later (the pause page's focused
# Resume button), its sound written to a WAV file, and checks that the pause held the race's
# clock while its page was drawn (more frames are dumped than the race's steps alone give), that
# the race went on to its end, and that its sound came back after the pause: the level and the
# bands of the recording after the resume within a few decibels of those before the pause.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch> -DSTEPS=<steps> -DSCRIPT=<input script>
#   -DLEVELS=<tz2_soundlevels>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
demo_race_scripted_frames(20)
set(ENV{TZ2_SOUND_WAV} ${DIR}/race.wav)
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
# The race's sound from 1 s to the pause at 3 s against 5 s (the resume at 4 s has faded in) to
# the race's end.
math(EXPR end "${STEPS} / 60")
execute_process(COMMAND ${_emu} ${LEVELS} ${DIR}/race.wav steady 1 2.9 5 ${end} 4
                RESULT_VARIABLE rc OUTPUT_VARIABLE levels ERROR_VARIABLE levels)
message(STATUS "${levels}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sound did not come back after the pause:\n${levels}")
endif()
