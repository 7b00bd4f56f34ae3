# The demo circuit with traffic and a patrol cop at a speed trap, headless, the player driven by
# an input script at full throttle down the first straight and into the first bend's wall. Checks
# from the race's log that a chase opened, that the walls kept the player's car on the circuit (no
# body left the world, and the car came round the bend to the far straight), that the traffic
# drove round, that the race went on to its end, and that nothing asserted.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSTEPS=<steps>
#   -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
set(course -track 1 -laps 2)
demo_race_play(-aicops 3 -checkpoints 0 -traffic -aiprint)
# An assertion's box, or a graphics call's failure box, with the lines that say what failed.
if(out MATCHES "Assertion Failed[^\n]*\n[^\n]*\n[^\n]*\n[^\n]*")
  message(FATAL_ERROR "the run asserted: ${CMAKE_MATCH_0}")
endif()
file(READ ${DIR}/root/c/stdout.txt log)
foreach(line "chase started, pursuit level [1-5]" "FE::RunRace end: racer 0")
  if(NOT log MATCHES "${line}")
    message(FATAL_ERROR "no line matching '${line}' in the race's log:\n${log}")
  endif()
endforeach()
if(log MATCHES "NEWTON [0-9]+ OFF OF WORLD")
  message(FATAL_ERROR "a body left the world: ${CMAKE_MATCH_0}\n${log}")
endif()
# The far straight runs back along x = 80.
if(NOT log MATCHES "FE::RunRace second [0-9]+: racer 0 car 0 at \\(([7-9][0-9])\\.")
  message(FATAL_ERROR "the player's car did not come round the first bend to the far straight")
endif()
if(NOT log MATCHES "FE::RunRace second [0-9]+: traffic [0-9]+ car [0-9]+ at \\(([4-9][0-9])\\.")
  message(FATAL_ERROR "no traffic car drove round to the circuit's far side")
endif()
