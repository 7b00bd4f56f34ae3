# The main menu's music: the game as `make run` starts it, headless on virtual time with its sound
# written to a WAV file, left at the main menu for a minute and a half (the attract movie comes
# between), then ended by its exit button. From the menu's first tune on, 90 s of the recording
# must be heard for at least 90 % of their half-second windows, and be music, not a held chord:
# the pitch classes change from window to window.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPT=<input script>
#   -DCHECK=<tz2_soundlevels>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(60)
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
set(ENV{TZ2_SOUND_WAV} ${DIR}/menu.wav)
execute_process(COMMAND ${_emu} ${GAME} WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out TIMEOUT 900)
file(READ ${DIR}/root/c/stdout.txt log)
if(NOT rc EQUAL 0 OR NOT log MATCHES "FE::Run: the menus end with 6")
  message(FATAL_ERROR "the game did not end by the menu's exit button (${rc}):\n${out}")
endif()
if(NOT log MATCHES "Audio: tune [0-9]+ \"[^\"]*\" at sound tick ([0-9]+)")
  message(FATAL_ERROR "the main menu played no tune:\n${log}")
endif()
math(EXPR from_ms "${CMAKE_MATCH_1} * 10")
math(EXPR to_ms "${from_ms} + 90000")
execute_process(COMMAND ${_emu} ${CHECK} ${DIR}/menu.wav music ${from_ms}e-3 ${to_ms}e-3 90
                RESULT_VARIABLE rc OUTPUT_VARIABLE music ERROR_VARIABLE music)
message(STATUS "${music}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the main menu's 90 s are not music:\n${music}")
endif()
