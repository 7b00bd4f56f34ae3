# The police radio in a race: the escalation script on the long pursuit road, headless on virtual
# time with its sound written to a WAV file, twice: once on the demo speech set and once on its
# silent twin (every sample as long, and silent). The two runs differ by the speech alone, so
# the difference of the two recordings holds it: every police-radio report in the log must name
# what it says, and its speech must be heard within a second.
# -DBUILD=<build dir> -DGAME=<tz2> -DCHECK=<tz2_speechwav> -DDIR=<scratch folder> -DSTEPS=<steps>
#   -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
set(course -track 3 -laps 1)
# Each run from the same saved state, its log kept; no frames are drawn.
function(radio_run name)
  file(REMOVE_RECURSE ${DIR}/root/c "${DIR}/root/Documents/Qv Games/Korvane Zelmora 2/netprefs.ini")
  set(ENV{TZ2_SOUND_WAV} ${DIR}/${name}.wav)
  demo_race_play(-aicops 5 -checkpoints 0 -traffic -difficulty hard -aicars 2)
  if(out MATCHES "Assertion Failed[^\n]*\n[^\n]*\n[^\n]*")
    message(FATAL_ERROR "the ${name} run asserted: ${CMAKE_MATCH_0}")
  endif()
  file(COPY_FILE ${DIR}/root/c/stdout.txt ${DIR}/${name}.txt)
endfunction()
radio_run(spoken)
execute_process(COMMAND ${BUILD}/datakit-run speech ${DIR}/data/AUDIO/SPEECH --voices --silent
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the silent speech set: ${rc} ${err}")
endif()
radio_run(silent)
execute_process(COMMAND ${_emu} ${CHECK} ${DIR}/spoken.wav ${DIR}/silent.wav ${DIR}/spoken.txt
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the police radio was not heard:\n${out}")
endif()
