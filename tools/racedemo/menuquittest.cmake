# The game asked to end from outside outside a race, headless on virtual time. WHERE=editor: by
# SIGTERM in the layout editor. WHERE=menu: one game root, one run after another, each asked to
# end at another moment, the signal runs with frames dumped: SIGTERM twice at once during the
# start-up, at the main menu and in the attract movie, once while a quick race loads, the
# window closed over the splash, and the exit button. Every run must end with exit code 0
# through its own shutdown, and every run's audit record is one line of its own, whether or not a
# game finished it.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPTS=<scripts> -DWHERE=<menu|editor>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
# The race loaded under the signal must still be running when the signal comes.
demo_race_setup(36000)

# One run asked to end by `signals` (a comma list sent at once) when its log shows `pattern`;
# its log in `log`.
macro(quit_run name signals pattern)
  file(REMOVE ${DIR}/root/c/stdout.txt)
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/quitrun.sh ${_emu} ${GAME} ${signals} "${pattern}"
                          ${DIR}/root/c/stdout.txt ${DIR}/status ${ARGN}
                  WORKING_DIRECTORY ${data} TIMEOUT 300)
  file(READ ${DIR}/status.out out)
  file(STRINGS ${DIR}/status status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "the game asked to end by SIG${signals} (${name}) ended with '${status}':\n${out}")
  endif()
  quit_read_log(${name})
endmacro()

# A run without a signal, driven by an input script.
macro(script_run name script)
  file(REMOVE ${DIR}/root/c/stdout.txt)
  set(ENV{TZ2_INPUT_SCRIPT} ${script})
  execute_process(COMMAND ${_emu} ${GAME} ${ARGN} WORKING_DIRECTORY ${data} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 300)
  unset(ENV{TZ2_INPUT_SCRIPT})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game (${name}) ended with ${rc}:\n${out}")
  endif()
  quit_read_log(${name})
endmacro()

# The game's own shutdown ran: its systems were taken down to the last.
macro(quit_read_log name)
  file(READ ${DIR}/root/c/stdout.txt log)
  if(NOT log MATCHES "destroying system 0 ")
    message(FATAL_ERROR "the game (${name}) ended without its shutdown:\n${log}")
  endif()
  file(COPY ${DIR}/root/c/stdout.txt DESTINATION ${DIR}/${name})
endmacro()

macro(expect_log name pattern what)
  if(NOT log MATCHES "${pattern}")
    message(FATAL_ERROR "${name}: ${what}:\n${log}")
  endif()
endmacro()

set(menu_args -track 0 -laps 1 -aicars 0 -checkpoints 0)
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
  quit_run(editor TERM "FE_StartDebugTools: the layout editor opens" -gedit)
  expect_log(editor "FE: quit requested" "SIGTERM was not taken as a request to end")
  file(STRINGS ${DIR}/root/c/audits.txt audits)
  if(audits STREQUAL "")
    message(FATAL_ERROR "no audit line after SIGTERM in the editor")
  endif()
  return()
endif()

set(data ${DIR}/data)
file(MAKE_DIRECTORY ${DIR}/frames)
set(ENV{TZ2_FRAME_DUMP} ${DIR}/frames)
set(ENV{TZ2_FRAME_DUMP_EVERY} 20)
# The log reaches its file in blocks, so the start-up's signal may come as late as the menu.
quit_run(startup TERM,TERM "SystemInit Network game" ${menu_args})
quit_run(menu TERM,TERM "FE::RunInterfaceStack: Main.MainMenu" ${menu_args})
expect_log(menu "FE: quit requested" "SIGTERM at the main menu was not taken as a request to end")
# Left alone for a minute, the main menu plays the attract movie (a short one: the signal may
# come as it ends, and the menu after it takes the request).
quit_run(movie TERM "MainMenu: left with 8" ${menu_args})
expect_log(movie "VexlRender_PlayMovie: [^\n]* stopped by a quit request|played to its end.*FE: quit requested"
           "SIGTERM in the attract movie was not taken as a request to end")
file(WRITE ${DIR}/quickrace.txt "1000 key Return down\n1100 key Return up\n")
set(ENV{TZ2_INPUT_SCRIPT} ${DIR}/quickrace.txt)
quit_run(loading TERM "FE::ShowLoadingScreen" ${menu_args})
unset(ENV{TZ2_INPUT_SCRIPT})
expect_log(loading "FE::RunRace: quit requested" "the race loaded under SIGTERM did not end at once")
unset(ENV{TZ2_FRAME_DUMP})
unset(ENV{TZ2_FRAME_DUMP_EVERY})
# The window's close (a quit event) over the splash, before the title.
file(WRITE ${DIR}/close.txt "0 quit\n")
script_run(close ${DIR}/close.txt ${menu_args})
expect_log(close "DoGame: quit requested before the menus" "the menus opened after the window was closed")
# Its question switched off (headless, it would be answered No).
script_run(exit ${SCRIPTS}/menu_exit.txt -nofrustration ${menu_args})
expect_log(exit "FE::Run: the menus end with 6" "the exit button did not end the menus")

# Six runs, six records, each a line of its own that begins with the run's date; the run whose
# race started has its game's "OK" fields on its line.
file(STRINGS ${DIR}/root/c/audits.txt audits)
list(LENGTH audits count)
if(NOT count EQUAL 6)
  message(FATAL_ERROR "six runs left ${count} audit lines:\n${audits}")
endif()
set(n 0)
foreach(line IN LISTS audits)
  if(NOT line MATCHES "^[0-9][0-9]/[0-9][0-9]/[0-9][0-9]\t[^\t]*\t[0-9]+\t[^\t]*\t[^\t]*\t[^\t]*\t[^\t]*\tsingle\t(OK\t[01]\t[0-9]+\t[0-9]+\t)?$")
    message(FATAL_ERROR "audit line ${n} is not one run's record: '${line}'")
  endif()
  if(line MATCHES "OK" AND NOT n EQUAL 3)
    message(FATAL_ERROR "audit line ${n} holds a game, but only the loading run raced: '${line}'")
  endif()
  math(EXPR n "${n} + 1")
endforeach()
list(GET audits 3 loaded)
if(NOT loaded MATCHES "OK")
  message(FATAL_ERROR "the race loaded under SIGTERM wrote no game to its audit line: '${loaded}'")
endif()
