# Makes the demo data as `make run` does, runs the game headless with the null sound output
# recording to a WAV file, and checks that the race's music was heard: the recording holds a sample that is not silence.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/data ${DIR}/root)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ2_ROOT=${DIR}/root ${DEMODATA} ${BUILD} ${DIR}/data
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the demo data ended with ${rc}")
endif()
# The race runs five simulated seconds.
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ2_ROOT=${DIR}/root TZ2_HEADLESS=1 TZ2_VIRTUAL_TIME=1 TZ2_NO_PIXELS=1
                        TZ2_SOUND=null TZ2_SOUND_WAV=${DIR}/run.wav TZ2_RACE_STEPS=300 ${GAME}
                        -nofrontend -mode 1 -type 0 -track 0 -laps 1 -aicars 3 -aicops 0 -checkpoints 0
                WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc}")
endif()
file(SIZE ${DIR}/run.wav size)
if(size LESS 4096)
  message(FATAL_ERROR "the recording holds ${size} bytes")
endif()
# The samples after the header; silence is all zero bytes.
file(READ ${DIR}/run.wav samples OFFSET 128 HEX)
string(REGEX MATCH "[1-9a-f]" heard "${samples}")
if("${heard}" STREQUAL "")
  message(FATAL_ERROR "the recording is silent")
endif()
message(STATUS "music heard: ${size} bytes recorded")
