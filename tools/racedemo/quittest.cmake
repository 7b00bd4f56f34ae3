# A race asked to end from outside: the game, headless, its sound written to a WAV file, gets
# SIGNAL (TERM or INT) once its race has run a second, on virtual time or real time (VIRTUAL 1
# or 0). It must shut down in order: exit code 0, the race's audit line written, and a WAV file
# whose header holds the size of its data.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSIGNAL=<TERM|INT> -DVIRTUAL=<1|0>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(3600)
set(ENV{TZ2_VIRTUAL_TIME} ${VIRTUAL})
set(ENV{TZ2_SOUND_WAV} ${DIR}/race.wav)
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/quitrun.sh ${_emu} ${GAME} ${SIGNAL} "FE::RunRace second 1:" ${DIR}/root/c/stdout.txt
                        ${DIR}/status -nofrontend -mode 1 -type 0 -track 1 -laps 2 -aicars 3 -checkpoints 0
                WORKING_DIRECTORY ${DIR}/data)
file(READ ${DIR}/status.out out)
file(STRINGS ${DIR}/status status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the game asked to end by SIG${SIGNAL} ended with ${status}:\n${out}")
endif()
file(READ ${DIR}/root/c/stdout.txt log)
if(NOT log MATCHES "FE::RunRace: quit requested")
  message(FATAL_ERROR "the race did not take SIG${SIGNAL} as a request to end:\n${out}")
endif()
file(STRINGS ${DIR}/root/c/audits.txt audits)
if(NOT audits MATCHES "single")
  message(FATAL_ERROR "no audit line after SIG${SIGNAL}: '${audits}'")
endif()

# The WAV header's RIFF and data sizes against the file's own size; the data chunk follows the
# format chunk, whose size is at byte 16.
macro(word32 var hex at)
  math(EXPR _o "${at} * 2")
  string(SUBSTRING "${hex}" ${_o} 8 _w)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" _w "${_w}")
  math(EXPR ${var} "0x${_w}")
endmacro()
file(SIZE ${DIR}/race.wav size)
file(READ ${DIR}/race.wav header LIMIT 80 HEX)
word32(riff "${header}" 4)
word32(format "${header}" 16)
math(EXPR at "24 + ${format}")
word32(data "${header}" ${at})
math(EXPR expected_riff "${size} - 8")
math(EXPR expected_data "${size} - ${at} - 4")
if(NOT riff EQUAL expected_riff OR NOT data EQUAL expected_data OR data LESS 1)
  message(FATAL_ERROR "the WAV file of ${size} bytes says RIFF ${riff} and data ${data}")
endif()
