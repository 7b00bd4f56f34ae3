# Every demo flow the README names, headless on virtual time, each from a fresh profile: every menu
# script of this folder from the main menu on (but the network join, which needs a host: the
# menu_net_join check plays it), a quick race from a game started without options, the career and
# championship trees, the single challenge's race (with the opponents its page shows and no
# wrong-way sign on the grid) and the demo races with their scripts. A flow whose game shows any
# message box (an assertion, an error) fails, and so does one that does not end with exit code 0.
# The races run 20 simulated seconds at most.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPTS=<folder of scripts>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(1200)

set(boxes "")
# One flow: the game with `script` (a file of this folder, or none) and the options after it.
macro(flow name script)
  file(REMOVE_RECURSE ${DIR}/root/c ${DIR}/root/Documents)
  if(script STREQUAL "none")
    unset(ENV{TZ2_INPUT_SCRIPT})
  elseif(IS_ABSOLUTE ${script})
    set(ENV{TZ2_INPUT_SCRIPT} ${script})
  else()
    set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPTS}/${script})
  endif()
  execute_process(COMMAND ${_emu} ${GAME} ${ARGN} WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 900)
  file(MAKE_DIRECTORY ${DIR}/${name})
  file(WRITE ${DIR}/${name}/output.txt "${out}")
  if(EXISTS ${DIR}/root/c/stdout.txt)
    file(COPY ${DIR}/root/c/stdout.txt DESTINATION ${DIR}/${name})
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: the game ended with ${rc}:\n${out}")
  endif()
  string(REGEX MATCHALL "MessageBox \"[^\n]*(\n[^\n]*)?(\n[^\n]*)?(\n[^\n]*)?" shown "${out}")
  foreach(box IN LISTS shown)
    string(APPEND boxes "${name}: ${box}\n")
  endforeach()
endmacro()

set(menu_args -nofrustration -track 0 -laps 1 -aicars 0 -checkpoints 0)
# The menu scripts, as their own checks start the game.
foreach(script career challenge championship controls exit profile race remap replay tournament)
  flow(menu_${script} menu_${script}.txt ${menu_args})
endforeach()
flow(menu_read menu_read.txt -track 0 -laps 1 -aicars 0 -checkpoints 0)
# "Quick race", the main menu's first button, in a game started with no options at all.
file(WRITE ${DIR}/quickrace.txt "1000 key Return down\n1100 key Return up\n3000 key Up down\n")
flow(quick_race ${DIR}/quickrace.txt)
# `make run`'s quick race: its options, Enter on Quick race.
set(run_args -track 2 -laps 1 -aicars 3 -aicops 5 -checkpoints 0 -traffic -difficulty hard)
flow(make_run_quick_race ${DIR}/quickrace.txt ${run_args})
# The single challenge's race as `make run` starts it: the set-up page shows 7 opponents and the
# police on, and the race has those 7 (8 racers on the HUD); the player stands on the grid, which
# shows no wrong-way sign.
set(ENV{TZ2_HUD_LOG} 1)
flow(single_race menu_race.txt ${run_args})
unset(ENV{TZ2_HUD_LOG})
file(READ ${DIR}/single_race/stdout.txt log)
if(NOT log MATCHES "HudView 0 second 1[0-9]: HT_NUM_RACERS \"8\"")
  string(REGEX MATCHALL "HT_NUM_RACERS [^\n]*" counts "${log}")
  message(FATAL_ERROR "the single race of 7 opponents did not race 8 cars: ${counts}")
endif()
if(log MATCHES "HudView 0 second [0-9]+: <WW1>")
  message(FATAL_ERROR "the wrong-way sign showed while the player stood on the grid:\n${CMAKE_MATCH_0}")
endif()
# The demo races without the menus, as the README starts them.
flow(pursuit_road pursuit_arrest.txt -nofrontend ${run_args})
flow(pursuit_helicopter pursuit_arrest.txt -nofrontend ${run_args} -helicoptersOnly)
flow(pursuit_escape pursuit_escape.txt -nofrontend -track 2 -laps 1 -aicars 3 -aicops 5 -checkpoints 0 -traffic
     -difficulty medium)
flow(long_pursuit_road pursuit_escape.txt -nofrontend -track 3 -laps 1 -aicars 2 -aicops 5 -checkpoints 0 -traffic
     -difficulty hard)
flow(circuit drive.txt -nofrontend -track 1 -laps 2 -aicars 3 -aicops 3 -checkpoints 0 -traffic)
flow(straight_road crash.txt -nofrontend -track 0 -laps 1 -aicars 3 -aicops 3 -checkpoints 0 -traffic)

if(NOT boxes STREQUAL "")
  message(FATAL_ERROR "message boxes in the demo flows:\n${boxes}")
endif()
