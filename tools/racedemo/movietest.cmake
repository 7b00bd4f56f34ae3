# The game as `make run` starts it, headless on virtual time with an input script: the main menu,
# left alone, goes to the attract movie; back at the menu, quick race starts the race. Checks from
# the log that the movie played, that a key in its first 61 passes was not taken and a later one
# skipped it, and that the race ran after it.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSTEPS=<steps>
#   -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
execute_process(COMMAND ${_emu} ${GAME} -track 0 -laps 1 -aicars 3 -aicops 1 -checkpoints 0
                WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc}:\n${out}")
endif()
file(STRINGS ${DIR}/root/c/stdout.txt movie REGEX "VexlRender_PlayMovie: ")
list(LENGTH movie count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the attract movie played ${count} times:\n${movie}")
endif()
if(NOT movie MATCHES "tz2E\\.MAD skipped by the player after ([0-9]+) pictures in ([0-9]+) passes")
  message(FATAL_ERROR "the key did not skip the attract movie:\n${movie}")
endif()
set(pictures ${CMAKE_MATCH_1})
set(passes ${CMAKE_MATCH_2})
if(passes LESS 63 OR pictures GREATER_EQUAL 90)
  message(FATAL_ERROR "the movie ended at pass ${passes} with picture ${pictures}: the early key was taken, or none skipped it")
endif()
file(READ ${DIR}/root/c/stdout.txt log)
string(FIND "${log}" "VexlRender_PlayMovie: " at_movie)
string(FIND "${log}" "FE::RunRace start: racer 0" at_race)
if(at_race EQUAL -1 OR at_race LESS at_movie)
  message(FATAL_ERROR "the race did not run after the movie")
endif()
