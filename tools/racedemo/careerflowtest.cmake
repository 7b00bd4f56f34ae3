# The career as `make run` starts it, headless on virtual time and driven by an input script:
# the main menu leads to the career's tree of demo events, the first event's dialog accepts the
# event, and the car selection that follows starts its race under the loading screen.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPTS=<folder of scripts>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(60)

set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPTS}/menu_career.txt)
execute_process(COMMAND ${_emu} ${GAME} -nofrustration -laps 1 -aicars 0 -checkpoints 0
                WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                TIMEOUT 600)
file(READ ${DIR}/root/c/stdout.txt log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game ended with ${rc}:\n${out}\n${log}")
endif()

string(REGEX MATCHALL "FE::RunInterfaceStack: [^\n]*" _lines "${log}")
set(_shown "")
foreach(_l IN LISTS _lines)
  string(REPLACE "FE::RunInterfaceStack: " "" _l "${_l}")
  list(APPEND _shown "${_l}")
endforeach()
if(NOT "${_shown}" STREQUAL "Main.MainMenu;Zelmora.TreeScreen;CarSelect.CarSelectScreen")
  message(FATAL_ERROR "the screens shown were '${_shown}':\n${log}")
endif()
if(NOT log MATCHES "FE::Run: the menus end with 4.*FE::ShowLoadingScreen: the race loads under the loading screen.*FE::RunRace start: racer 0")
  message(FATAL_ERROR "the accepted event did not start its race under the loading screen:\n${log}")
endif()
