# Plays the demo race headless for a while, ends it as a termination request would, and checks
# that the game shut down in order with the four racers placed on the track at the start
# and at the end of the race.
# -DBUILD=<build dir> -DEMULATOR=<runner> -DGAME=<tz2> -DDIR=<scratch folder> -DSECONDS=<limit>
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/root ${DIR}/data)
set(ENV{TZ2_ROOT} ${DIR}/root)
set(ENV{TZ2_HEADLESS} 1)
set(ENV{TZ2_VIRTUAL_TIME} 1)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/demodata.sh ${BUILD} ${DIR}/data
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo data: ${rc} ${err}")
endif()
separate_arguments(_emu UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND timeout --preserve-status -s TERM ${SECONDS} ${_emu} ${GAME}
                        -nofrontend -mode 1 -type 0 -track 0 -laps 1 -aicars 3 -aicops 0 -checkpoints 0
                WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc}:\n${out}")
endif()
file(STRINGS ${DIR}/root/c/stdout.txt lines REGEX "FE::RunRace (start|end): racer")
foreach(racer 0 1 2 3)
  set(start "")
  set(end "")
  foreach(line IN LISTS lines)
    if(line MATCHES "FE::RunRace (start|end): racer ${racer} car [0-9]+ at \\(([-0-9.]+), [-0-9.]+, ([-0-9.]+)\\)")
      set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2};${CMAKE_MATCH_3}")
    endif()
  endforeach()
  if(start STREQUAL "" OR end STREQUAL "")
    message(FATAL_ERROR "racer ${racer} is not reported at the start and the end of the race:\n${lines}")
  endif()
endforeach()
