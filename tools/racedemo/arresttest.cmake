# Plays the demo race headless with an arrest sequence started on its first arrest locator two
# seconds in, and checks that the sequence placed its four figures (the policeman, the stopped
# car, the police car and the camera) with its camera ahead of the stopped car, 2.1 m up, looking
# back down the road at the cars; that every view until the one-shot ended (four seconds of 15
# frames a second clip) was drawn through the actor camera with the figures; that the frames of
# the sequence were dumped and show the scene: the stopped car's green, the policeman's blue shirt
# and the police car's red and blue light bar (the cars of the race are not drawn while a
# sequence plays: the scene brings its own); and that the race went on after it.
# -DBUILD=<build dir> -DGAME=<tz2_arrestdemo> -DCHECK=<tz2_pngcheck> -DCOUNT=<tz2_colourcount>
# -DDIR=<scratch>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(420)
set(ENV{TZ2_ARREST_FRAMES} ${DIR}/frames)
demo_race_play(-aicops 0 -checkpoints 0)
file(READ ${DIR}/root/c/stdout.txt log)
if(NOT log MATCHES "arrest demo: the sequence of locator 0 started at step ([0-9]+) with 4 actors; its camera at \\(5\\.0, 2\\.1, 78\\.0\\) looking along \\(-0\\.4, -0\\.1, -0\\.9\\)")
  message(FATAL_ERROR "the sequence did not start with its figures and its camera ahead of the scene:\n${log}")
endif()
set(start ${CMAKE_MATCH_1})
if(NOT log MATCHES "arrest demo: the sequence of locator 0 ended at step ([0-9]+) after ([0-9]+) views, ([0-9]+) through the actor camera, ([0-9]+) drawing the figures")
  message(FATAL_ERROR "the sequence did not end:\n${log}")
endif()
set(end ${CMAKE_MATCH_1})
set(views ${CMAKE_MATCH_2})
math(EXPR played "${end} - ${start}")
if(played LESS 230 OR played GREATER 250)
  message(FATAL_ERROR "the sequence played ${played} steps, not the four seconds of its one-shot")
endif()
if(views LESS 200 OR NOT CMAKE_MATCH_3 EQUAL views OR NOT CMAKE_MATCH_4 EQUAL views)
  message(FATAL_ERROR "of ${views} views, ${CMAKE_MATCH_3} went through the actor camera and ${CMAKE_MATCH_4} drew the figures")
endif()
if(NOT log MATCHES "FE::RunRace end: racer 0")
  message(FATAL_ERROR "the race did not go on to its end after the sequence")
endif()
file(GLOB frames ${DIR}/frames/frame_*.png)
list(LENGTH frames n)
if(n LESS views)
  message(FATAL_ERROR "${n} frames dumped during the sequence's ${views} views")
endif()
list(SORT frames)
list(GET frames -1 last)
execute_process(COMMAND ${_emu} ${CHECK} 800 600 2 ${last} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the sequence's frames are not pictures: ${err}")
endif()
# The last frame of the scene: its cars and its policeman, in the shades their lit faces take.
execute_process(COMMAND ${_emu} ${COUNT} ${last} ~189040 ~24366E ~E02020 ~2040F0 RESULT_VARIABLE rc OUTPUT_VARIABLE counts)
if(NOT rc EQUAL 0 OR NOT counts MATCHES "~189040 ([0-9]+)\n~24366E ([0-9]+)\n~E02020 ([0-9]+)\n~2040F0 ([0-9]+)")
  message(FATAL_ERROR "cannot count the colours of ${last}: ${counts}")
endif()
if(CMAKE_MATCH_1 LESS 2000 OR CMAKE_MATCH_2 LESS 300 OR CMAKE_MATCH_3 LESS 40 OR CMAKE_MATCH_4 LESS 40)
  message(FATAL_ERROR "the arrest scene's last frame ${last} does not show the stopped car, the policeman and "
                      "the police car's light bar:\n${counts}")
endif()
