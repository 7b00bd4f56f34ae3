# A control remapped on the options' controls page drives the car in the next race: the script
# moves gas to the W key and then holds W through a quick race, and the player's car goes down
# the road. The same script without the two clicks on the page (W is no control by default)
# leaves the car on the grid.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPTS=<folder of scripts>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(600)

# One run on the script; the distance the player's car came along the road, in whole metres, in
# `var`, and the log of the run in `log`.
macro(remap_run script var)
  # Each run from the same start: a menu race saves its driver's profile, remapped keys with it,
  # and the next run would load it as the last profile.
  file(REMOVE_RECURSE ${DIR}/root/c "${DIR}/root/Documents/Qv Games/Korvane Zelmora 2/Driver.sav"
       "${DIR}/root/Documents/Qv Games/Korvane Zelmora 2/lastprof.ini")
  set(ENV{TZ2_INPUT_SCRIPT} ${script})
  execute_process(COMMAND ${_emu} ${GAME} -nofrustration -track 0 -laps 1 -checkpoints 0
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 600)
  file(READ ${DIR}/root/c/stdout.txt log)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${out}\n${log}")
  endif()
  if(NOT log MATCHES "FE::Run: the menus end with 2")
    message(FATAL_ERROR "the quick race was not started from the main menu:\n${log}")
  endif()
  foreach(_at start end)
    if(NOT log MATCHES "FE::RunRace ${_at}: racer 0 car [0-9]+ at \\([-0-9.]+, [-0-9.]+, ([-0-9.]+)\\)")
      message(FATAL_ERROR "no ${_at} line of the player's car:\n${log}")
    endif()
    string(REGEX REPLACE "\\.[0-9]*$" "" _z_${_at} "${CMAKE_MATCH_1}")
  endforeach()
  math(EXPR ${var} "${_z_end} - ${_z_start}")
endmacro()

remap_run(${SCRIPTS}/menu_remap.txt remapped)
if(NOT log MATCHES "TZ2OptionsView: page Controls.*Controller is key 17\n")
  message(FATAL_ERROR "the capture box on the controls page did not take W:\n${log}")
endif()
if(remapped LESS 30)
  message(FATAL_ERROR "with gas on W the player's car came ${remapped} m:\n${log}")
endif()

# The same keys without the clicks: W stays unbound.
file(STRINGS ${SCRIPTS}/menu_remap.txt _lines)
set(_plain "")
foreach(_l IN LISTS _lines)
  if(NOT _l MATCHES " (move|button) ")
    string(APPEND _plain "${_l}\n")
  endif()
endforeach()
file(WRITE ${DIR}/plain.txt "${_plain}")
remap_run(${DIR}/plain.txt plain)
if(log MATCHES "Controller is key")
  message(FATAL_ERROR "a control was remapped without the clicks:\n${log}")
endif()
if(plain GREATER 1 OR plain LESS -1)
  message(FATAL_ERROR "with W unbound the player's car still came ${plain} m:\n${log}")
endif()
