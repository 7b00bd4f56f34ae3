# Makes the demo data as `make run` does, runs `make run`'s race (the demo circuit, two laps)
# headless with the null sound output recording to a WAV file, and checks the music in it: the
# circuit's tune (the demo's first, a chord on 220 Hz) is heard from the start, and when its 20
# seconds are over the next one (on 196 Hz) follows.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/data ${DIR}/root)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ2_ROOT=${DIR}/root ${DEMODATA} ${BUILD} ${DIR}/data
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the demo data ended with ${rc}")
endif()
# The race runs 26 simulated seconds.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ2_ROOT=${DIR}/root TZ2_HEADLESS=1 TZ2_VIRTUAL_TIME=1 TZ2_NO_PIXELS=1
                        TZ2_SOUND=null TZ2_SOUND_WAV=${DIR}/run.wav TZ2_RACE_STEPS=1560 ${GAME}
                        -nofrontend -track 1 -laps 2 -aicars 3 -aicops 3 -checkpoints 0 -traffic
                WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc}")
endif()
execute_process(COMMAND ${BUILD}/run32 ${PITCH} ${DIR}/run.wav 220 196 246.9
                RESULT_VARIABLE rc OUTPUT_VARIABLE heard ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the recording cannot be read (${rc}): ${err}")
endif()
string(REGEX MATCHALL "second [0-9]+: [0-9.]+" tunes "${heard}")
set(first "")
set(changed "")
foreach(line IN LISTS tunes)
  string(REGEX REPLACE "second ([0-9]+): ([0-9.]+)" "\\1;\\2" pair "${line}")
  list(GET pair 0 second)
  list(GET pair 1 pitch)
  if(first STREQUAL "")
    set(first ${pitch})
  elseif(pitch STREQUAL "196" AND second GREATER_EQUAL 18)
    set(changed ${second})
    break()
  endif()
endforeach()
if(NOT first STREQUAL "220")
  message(FATAL_ERROR "the circuit's tune was not heard first:\n${heard}")
endif()
if(changed STREQUAL "")
  message(FATAL_ERROR "the next tune did not follow:\n${heard}")
endif()
message(STATUS "the race tune is heard, and the next one from second ${changed}")
