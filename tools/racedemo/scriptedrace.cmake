# The scripted race: the demo race driven by an input script, headless on virtual time, twice
# with one script and once with another.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSTEPS=<steps>
#   -DSCRIPT=<input script> -DOTHER=<another input script>
# Checks, from the race's once-a-second log of the player's car (racer 0): it moves down the road
# under full throttle, goes left under the left key and right under the right key, stops under the
# brake and passes a car; a computer racer crosses the finish. The two runs with one script leave
# byte-identical logs and frames and the same audit lines (but for the clock reading that ends
# them); the run with the other script differs.
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{TZ2_FRAME_DUMP_EVERY} 60)

# One run: its log, audit lines and the checksums of its frames under ${DIR}/${name}.
function(race name script)
  demo_race_fresh_run()
  set(ENV{TZ2_INPUT_SCRIPT} ${script})
  execute_process(COMMAND ${_emu} ${GAME}
                          -nofrontend -mode 1 -type 0 -track 0 -laps 1 -aicars 3 -aicops 0 -checkpoints 0
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${name} run ended with ${rc}:\n${out}")
  endif()
  if(out MATCHES "Assertion Failed: [^\n]*(fe|race|carreset|ai)")
    message(FATAL_ERROR "the ${name} run asserted:\n${out}")
  endif()
  file(GLOB frames ${DIR}/frames/*.png)
  list(LENGTH frames count)
  if(count LESS 5)
    message(FATAL_ERROR "the ${name} run left ${count} frames")
  endif()
  demo_race_keep_run(${name})
endfunction()

race(first ${SCRIPT})
race(second ${SCRIPT})
race(other ${OTHER})

demo_race_same_runs(first second)
file(READ ${DIR}/first/stdout.txt a)
file(READ ${DIR}/other/stdout.txt b)
if(a STREQUAL b)
  message(FATAL_ERROR "a run with another input script left the same log")
endif()

# The player's car once a second: x, z, speed and place by second.
file(STRINGS ${DIR}/first/stdout.txt lines REGEX "FE::RunRace second [0-9]+: racer 0 ")
foreach(line IN LISTS lines)
  if(line MATCHES "second ([0-9]+): racer 0 car [0-9]+ at \\(([-0-9.]+), [-0-9.]+, ([-0-9.]+)\\) speed ([-0-9.]+) place ([0-9]+)")
    set(x${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    set(z${CMAKE_MATCH_1} ${CMAKE_MATCH_3})
    set(v${CMAKE_MATCH_1} ${CMAKE_MATCH_4})
    set(p${CMAKE_MATCH_1} ${CMAKE_MATCH_5})
  endif()
endforeach()
# CMake compares decimals as numbers with LESS/GREATER, so sums go through math on whole metres.
macro(whole var value)
  string(REGEX REPLACE "\\.[0-9]*$" "" ${var} "${value}")
endmacro()
whole(z6 ${z6})
whole(z9 ${z9})
math(EXPR gained "${z9} - ${z6}")
if(gained LESS 30)
  message(FATAL_ERROR "under full throttle the player's car came ${gained} m from second 6 to 9:\n${lines}")
endif()
if(NOT x11 LESS x9)
  message(FATAL_ERROR "the left key did not take the player's car left (x ${x9} -> ${x11}):\n${lines}")
endif()
if(NOT x12 GREATER x11)
  message(FATAL_ERROR "the right key did not take the player's car right (x ${x11} -> ${x12}):\n${lines}")
endif()
# The swerve puts the car against the road's wall, which takes some of its speed before the brake.
# The brake, held on, stops the car within seconds 13 to 16 (and then backs it up): how long the
# start-up takes before the race moves the script's keys against the race's seconds a little.
set(stopped "")
foreach(s 13 14 15 16)
  if(DEFINED v${s} AND v${s} LESS 1 AND v${s} GREATER -1)
    set(stopped ${s})
    break()
  endif()
endforeach()
if(NOT v12 GREATER 10 OR stopped STREQUAL "")
  message(FATAL_ERROR "the brake did not stop the player's car (speed ${v12} at second 12):\n${lines}")
endif()
if(NOT p8 LESS p5)
  message(FATAL_ERROR "the player's place did not change as it passed a car (${p5} -> ${p8}):\n${lines}")
endif()
file(STRINGS ${DIR}/first/stdout.txt crossed REGEX "Lap Completion\\. Lap Number: 0 .*CarIndex: [123] ")
if(crossed STREQUAL "")
  message(FATAL_ERROR "no computer racer crossed the finish")
endif()
