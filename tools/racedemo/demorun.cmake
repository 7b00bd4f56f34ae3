# What every headless demo-race check starts with: a fresh scratch folder DIR with the game's
# root and the demo data written by datakit from BUILD, the game headless on virtual time for
# `steps` race steps, drawing only the frames a dump keeps (the checks read logs and dumped frames;
# pixel work is most of a race's time, far more under the emulator), and _emu the build's runner
# of 32-bit programs (the emulator where needed).
macro(demo_race_setup steps)
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR}/root ${DIR}/data)
  set(ENV{TZ2_ROOT} ${DIR}/root)
  set(ENV{TZ2_HEADLESS} 1)
  set(ENV{TZ2_VIRTUAL_TIME} 1)
  set(ENV{TZ2_RACE_STEPS} ${steps})
  set(ENV{TZ2_NO_PIXELS} 1)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/demodata.sh ${BUILD} ${DIR}/data
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo data: ${rc} ${err}")
  endif()
  set(_emu ${BUILD}/run32)
endmacro()

# Plays the demo course without the menus: the player and three computer racers, on the track
# and laps in `course` (the straight demo road, one lap, when not set), with the further options
# given; a run that does not end cleanly fails the check. Leaves the game's output in `out`.
macro(demo_race_play)
  if(NOT DEFINED course)
    set(course -track 0 -laps 1)
  endif()
  execute_process(COMMAND ${_emu} ${GAME} -nofrontend -mode 1 -type 0 ${course} -aicars 3 ${ARGN}
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${out}")
  endif()
endmacro()
