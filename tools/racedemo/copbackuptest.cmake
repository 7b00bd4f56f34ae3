# The player cop's backup call: the player drives a cop car on the pursuit road (the cop demo),
# turns the siren on behind a racer and calls for backup, headless on virtual time with the sound
# written to a WAV file, twice: once on the demo speech set and once on its twin whose area
# sentence ("tenfour") alone is silent. The speech log must hold the backup's first radio
# message, the area sentence and the second radio message in that order, and the difference of
# the two recordings (the area sentence alone) must be heard after the call.
# -DBUILD=<build dir> -DGAME=<tz2_copdemo> -DDIR=<scratch folder> -DSTEPS=<steps>
#   -DSCRIPT=<input script> -DCHECK=<tz2_soundlevels>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
set(course -track 1 -laps 1)
function(backup_run name)
  file(REMOVE_RECURSE ${DIR}/root/c "${DIR}/root/Documents/Qv Games/Korvane Zelmora 2/netprefs.ini")
  set(ENV{TZ2_SOUND_WAV} ${DIR}/${name}.wav)
  demo_race_play(-aicops 3 -checkpoints 0)
  file(COPY_FILE ${DIR}/root/c/stdout.txt ${DIR}/${name}.txt)
endfunction()
backup_run(spoken)
execute_process(COMMAND ${BUILD}/datakit-run speech ${DIR}/data/AUDIO/SPEECH --voices --silent=tenfour
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the speech set without its area sentence: ${rc} ${err}")
endif()
backup_run(quiet)

file(READ ${DIR}/spoken.txt log)
if(NOT log MATCHES "cop demo: the player drives a cop car")
  message(FATAL_ERROR "the player's car was no cop:\n${log}")
endif()
# The speech log: the radio reports, the events posted and what is said, in order. The backup's
# radio 0 must be followed by event 221 and its sentence, then radio 25, with no other report
# between.
file(STRINGS ${DIR}/spoken.txt said REGEX "Speech::PoliceRadio: kind|Speech: (event|says) ")
set(speech "")
foreach(l IN LISTS said)
  string(REGEX REPLACE ".*(Speech::PoliceRadio: kind [0-9]+|Speech: event [0-9]+|Speech: says [a-z0-9_]+).*" "\\1" l "${l}")
  string(APPEND speech "${l};")
endforeach()
if(NOT speech MATCHES "Speech::PoliceRadio: kind 0;((Speech: [a-z]+ [a-z0-9_]+;)*)Speech::PoliceRadio: kind 25;")
  message(FATAL_ERROR "no backup call (radio 0, then radio 25) in the speech log:\n${speech}")
endif()
if(NOT CMAKE_MATCH_1 MATCHES "Speech: event 221;Speech: says tenfour;")
  message(FATAL_ERROR "the backup call says no area sentence between its radio messages: ${CMAKE_MATCH_1}")
endif()
string(REGEX MATCH "Speech::PoliceRadio: kind 0 from unit [0-9]+ at sound tick ([0-9]+)" found "${log}")
set(tick ${CMAKE_MATCH_1})
# The area sentence follows the first radio message's lines: heard within twelve seconds.
math(EXPR from_ms "${tick} * 10")
math(EXPR to_ms "${from_ms} + 12000")
execute_process(COMMAND ${_emu} ${CHECK} ${DIR}/spoken.wav differs ${DIR}/quiet.wav ${from_ms}e-3 ${to_ms}e-3
                RESULT_VARIABLE rc OUTPUT_VARIABLE heard ERROR_VARIABLE heard)
message(STATUS "${heard}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the area sentence was not heard after the backup call:\n${heard}")
endif()
