# Two processes on one machine: a dedicated server (`tz2 -server -dedicated`) and a game started
# as `make run` starts it, each with its own root, in a network namespace of their own. The second
# game goes from the main menu to the multiplayer screen, turns its view to the private one,
# types 127.0.0.1 and joins: its network log ends the join in "joined server", its menus end
# with the joined game's 2 and the race loads under the loading screen. There it picks the first
# car the host's class allows and drives: the race clock runs on its HUD with its car under way,
# and up to then neither side has sent the other away.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPT=<input script>
# Without user and network namespaces (some containers forbid them) the test is skipped.
include(${CMAKE_CURRENT_LIST_DIR}/netpair.cmake)
net_pair_prepare(menu_net_join)
net_pair_run(netmenu.sh "")
string(FIND "${server}" "new connection, 127.0.0.1" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the server's log lacks the client's connection:\n${server}")
endif()
string(FIND "${client}" "MSG_SERVER_CARREQUESTDENIED" denied)
if(NOT denied EQUAL -1)
  message(FATAL_ERROR "the server refused the client's car:\n${client}")
endif()
string(FIND "${client}" "joined server" joined)
string(FIND "${client}" "launcher record D900010C" failed)
if(joined EQUAL -1 OR NOT failed EQUAL -1)
  message(FATAL_ERROR "the client did not join the server:\n${client}\n${log}")
endif()
string(REGEX MATCHALL "FE::RunInterfaceStack: [^\n]*" shown "${log}")
string(REPLACE "FE::RunInterfaceStack: " "" shown "${shown}")
if(NOT shown STREQUAL "Main.MainMenu;Multiplayer.MultiplayerScreen")
  message(FATAL_ERROR "the screens shown were '${shown}', not the main menu and the multiplayer screen:\n${log}")
endif()
if(NOT log MATCHES "FE::Run: the menus end with 2\n.*FE::ShowLoadingScreen: the race loads under the loading screen")
  message(FATAL_ERROR "the join did not lead from the menus to the race's loading:\n${log}")
endif()
# The race: the car choice is granted, the host's start reaches the HUD's race clock and the car
# drives under the held throttle.
file(STRINGS "${DIR}/client/c/stdout.txt" hud REGEX "HudView 0 second [0-9]+: HT_(STATS_2|SPEED) ")
string(REGEX MATCH "HT_STATS_2 \" ?[0-9]+:(0[2-9]|[1-5][0-9])\\.[0-9]+\"" clock "${hud}")
string(REGEX MATCH "HT_SPEED \"[1-9][0-9]* (MPH|KPH)\"" moving "${hud}")
if(NOT clock OR NOT moving)
  string(REGEX MATCHALL "[^\n]*(ClientCarSelect|FE::RunRace)[^\n]*" race "${log}")
  string(REPLACE ";" "\n" race "${race}")
  message(FATAL_ERROR "the client's race did not run (race clock '${clock}', speed '${moving}'):\n${race}\n${client}")
endif()
# Up to the moment the client was stopped, neither side sent the other away.
file(READ "${DIR}/server/Documents/Qv Games/Korvane Zelmora 2/netlog-stopped.txt" server)
file(READ "${DIR}/client/Documents/Qv Games/Korvane Zelmora 2/netlog-stopped.txt" client)
foreach(line "MSG_SERVER_CLIENTREMOVE" "MSG_SERVER_DISCONNECT")
  string(FIND "${client}" "${line}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the client heard ${line} in its race:\n${client}")
  endif()
endforeach()
foreach(line "lost heartbeat" "Connection lost")
  string(FIND "${server}" "${line}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the server's log shows \"${line}\" before the client was stopped:\n${server}")
  endif()
endforeach()
