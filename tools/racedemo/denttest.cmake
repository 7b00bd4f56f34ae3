# The dent of a crash on the drawn car: the demo circuit with the player's car driven flat out into
# the wall of the first bend, twice: at car detail 2, where cars have no damage model, and at car
# detail 3, where they have one. The damage model only draws, so both runs drive alike and their
# frames agree up to the crash; after it the dented run's frame differs from the other in a small
# patch only, where the lowered panel shows.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIFF=<tz2_framediff> -DSTEPS=<steps> -DSCRIPT=<input script>
#   -DDIR=<scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
set(ENV{TZ2_FRAME_DUMP_EVERY} 60)
set(course -track 1 -laps 1)

foreach(detail 2 3)
  demo_race_fresh_run()
  demo_race_play(-aicops 0 -checkpoints 0 -cardetail ${detail})
  file(RENAME ${DIR}/frames ${DIR}/frames${detail})
  file(STRINGS ${DIR}/root/c/stdout.txt racer${detail} REGEX "FE::RunRace (second [0-9]+|end): racer 0 ")
endforeach()

if(NOT racer2 STREQUAL racer3)
  message(FATAL_ERROR "the damage model changed how the player's car drove:\n${racer2}\n${racer3}")
endif()
# The crash: from above 30 m/s to below 25 within a second, the brake untouched.
set(crashed "")
set(before 0)
foreach(line IN LISTS racer3)
  if(line MATCHES "speed ([-0-9]+)\\.[0-9]+ ")
    if(before GREATER 30 AND CMAKE_MATCH_1 LESS 25)
      set(crashed "${line}")
    endif()
    set(before ${CMAKE_MATCH_1})
  endif()
endforeach()
if(crashed STREQUAL "")
  message(FATAL_ERROR "the player's car did not crash:\n${racer3}")
endif()

file(GLOB frames RELATIVE ${DIR}/frames3 ${DIR}/frames3/frame_*.png)
list(SORT frames)
list(LENGTH frames count)
if(count LESS 10)
  message(FATAL_ERROR "the dented run left ${count} frames")
endif()
list(POP_BACK frames last)
foreach(f IN LISTS frames)
  execute_process(COMMAND ${_emu} ${DIFF} ${DIR}/frames2/${f} ${DIR}/frames3/${f}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE diff ERROR_VARIABLE diff)
  if(NOT rc EQUAL 0 OR NOT diff MATCHES "^0 pixels differ")
    message(FATAL_ERROR "before the crash ${f} differs with the damage model: ${diff}")
  endif()
endforeach()
execute_process(COMMAND ${_emu} ${DIFF} ${DIR}/frames2/${last} ${DIR}/frames3/${last}
                RESULT_VARIABLE rc OUTPUT_VARIABLE diff ERROR_VARIABLE diff)
if(NOT rc EQUAL 0 OR NOT diff MATCHES "^([0-9]+) pixels differ, [0-9]+ black, [0-9]+ coloured, within \\(([0-9]+), ([0-9]+)\\)-\\(([0-9]+), ([0-9]+)\\)")
  message(FATAL_ERROR "after the crash ${last} shows no dent: ${diff}")
endif()
math(EXPR width "${CMAKE_MATCH_4} - ${CMAKE_MATCH_2}")
math(EXPR height "${CMAKE_MATCH_5} - ${CMAKE_MATCH_3}")
if(CMAKE_MATCH_1 LESS 1000 OR width GREATER 400 OR height GREATER 150)
  message(FATAL_ERROR "after the crash ${last} differs by more than a dent or by too little: ${diff}")
endif()
