# Plays the demo race headless with the crash script: the player's car steers right from the
# start into the sign at the roadside, then the bumper camera shows the road ahead under the sky.
# Checks that the car struck an object hard enough to be heard, that the object's collision sound
# was asked for with a volume and played on a voice of the sound library, and that the dumped
# frames show the sky, the persistent track model (the field), a compartment (the road) and the
# sign.
# -DBUILD=<build dir> -DGAME=<tz2_propdemo> -DCHECK=<tz2_pngcheck>
#   -DSCRIPT=<input script> -DDIR=<scratch folder>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(600)
demo_race_scripted_frames(60)
demo_race_play(-aicops 0 -checkpoints 0)
file(READ ${DIR}/root/c/stdout.txt log)
# The car's material is 15; the sign's, from the built-in prop sounds, 0.
if(NOT log MATCHES "prop demo: step ([0-9]+) contact of materials 15 and 0 at \\(([-0-9.]+), [-0-9.]+, ([-0-9.]+)\\)")
  message(FATAL_ERROR "the player's car struck no object:\n${log}")
endif()
string(REGEX REPLACE "\\.[0-9]*$" "" x "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\\.[0-9]*$" "" z "${CMAKE_MATCH_3}")
if(x LESS 4 OR x GREATER 7 OR z LESS 18 OR z GREATER 23)
  message(FATAL_ERROR "the object struck at (${x}, ${z}) is not the sign by the road at (5.3, 20)")
endif()
if(NOT log MATCHES "prop demo: step [0-9]+ collision sound of an object: table 0 patch [0-9]+ volume ([0-9]+)")
  message(FATAL_ERROR "the crash asked for no collision sound:\n${log}")
endif()
if(CMAKE_MATCH_1 LESS 100)
  message(FATAL_ERROR "the collision sound close by was asked for at volume ${CMAKE_MATCH_1}")
endif()
if(NOT log MATCHES "prop demo: the collision sound plays on voice ([0-9]+)")
  message(FATAL_ERROR "the collision sound found no voice in the sound library:\n${log}")
endif()
if(NOT log MATCHES "FE::RunRace end: racer 0")
  message(FATAL_ERROR "the race did not go on to its end after the crash")
endif()
# Sky 6090E0, field 306030, road 707070, sign F0E010: lit or shaded, in some frame.
file(GLOB frames ${DIR}/frames/frame_*.png)
list(SORT frames)
list(REMOVE_AT frames 0)  # the black frame before the first view
execute_process(COMMAND ${_emu} ${CHECK} --shade 6090E0 --shade 306030 --shade 707070 --shade F0E010 800 600 2 ${frames}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the frames do not show the scene: ${err}")
endif()
