# The game asked to end from outside (SIGTERM) outside a race: at the main menu (WHERE=menu) or in
# the layout editor (WHERE=editor), headless on virtual time. It must end with exit code 0, having
# taken the signal as a request to end, through its own shutdown, with its audit line written.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DWHERE=<menu|editor>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(600)
if(WHERE STREQUAL "editor")
  # The editor reads its layouts from "..\..\ART\UI", two folders above the one the game runs in.
  file(MAKE_DIRECTORY ${DIR}/game)
  file(RENAME ${DIR}/data ${DIR}/game/data)
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/demodata.sh ${BUILD} ${DIR}/game/data ${DIR}/ART/UI
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo data: ${rc} ${err}")
  endif()
  set(data ${DIR}/game/data)
  set(pattern "FE_StartDebugTools: the layout editor opens")
  set(args -gedit)
else()
  set(data ${DIR}/data)
  set(pattern "FE::RunInterfaceStack: Main.MainMenu")
  set(args -track 0 -laps 1 -aicars 0 -checkpoints 0)
endif()
execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/quitrun.sh ${_emu} ${GAME} TERM "${pattern}"
                        ${DIR}/root/c/stdout.txt ${DIR}/status ${args}
                WORKING_DIRECTORY ${data} TIMEOUT 600)
file(READ ${DIR}/status.out out)
file(STRINGS ${DIR}/status status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the game asked to end by SIGTERM (${WHERE}) ended with '${status}':\n${out}")
endif()
file(READ ${DIR}/root/c/stdout.txt log)
if(NOT log MATCHES "FE: quit requested")
  message(FATAL_ERROR "the game (${WHERE}) did not take SIGTERM as a request to end:\n${log}")
endif()
# The game's own shutdown ran: its systems were taken down to the last.
if(NOT log MATCHES "destroying system 0 ")
  message(FATAL_ERROR "the game (${WHERE}) ended without its shutdown:\n${log}")
endif()
if(NOT EXISTS ${DIR}/root/c/audits.txt)
  message(FATAL_ERROR "no audit line after SIGTERM (${WHERE})")
endif()
file(STRINGS ${DIR}/root/c/audits.txt audits)
if(audits STREQUAL "")
  message(FATAL_ERROR "no audit line after SIGTERM (${WHERE})")
endif()
