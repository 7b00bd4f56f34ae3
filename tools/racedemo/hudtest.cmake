# Plays the demo circuit against the three computer racers with the drive script and the HUD's
# log on, and checks that once the race runs the HUD shows, over the scene, the speed with its
# unit, the gear, the lap count, the place with its ordinal and the gap to the nearest rival; and
# that the last dumped frame shows the place in its colour when the player is first or second.
# -DBUILD=<build dir> -DGAME=<tz2> -DCHECK=<tz2_pngcheck> -DDIR=<scratch> -DSTEPS=<steps>
# -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
demo_race_scripted_frames(60)
set(ENV{TZ2_HUD_LOG} 1)
set(course -track 1 -laps 2)
demo_race_play(-aicops 0 -checkpoints 0)
file(STRINGS ${DIR}/root/c/stdout.txt hud REGEX "HudView 0 second [0-9]+: ")

# The fields the view showed in its last logged second.
set(last -1)
foreach(line IN LISTS hud)
  if(line MATCHES "HudView 0 second ([0-9]+): ")
    set(last ${CMAKE_MATCH_1})
  endif()
endforeach()
if(last LESS 10)
  message(FATAL_ERROR "the HUD logged no second of the running race:\n${hud}")
endif()
set(shown "")
foreach(line IN LISTS hud)
  if(line MATCHES "HudView 0 second ${last}: (.*)$")
    string(APPEND shown "${CMAKE_MATCH_1}\n")
  endif()
endforeach()
foreach(field "HT_SPEED \"[1-9][0-9]* MPH\"" "HT_GEAR \"[1-9]\"" "HT_STATS_1 \"[12] of 2\""
              "HT_POSITION \"(1st|2nd|3rd|4th)\"" "HT_SPLITS_OVERALL \"[-+][0-9]+\\.[0-9]\"")
  if(NOT shown MATCHES "${field}")
    message(FATAL_ERROR "second ${last} of the race: the HUD does not show ${field}:\n${shown}")
  endif()
endforeach()
# The gap is not stuck at nothing: some second shows a rival ahead or behind.
if(NOT hud MATCHES "HT_SPLITS_OVERALL \"[-+]([1-9][0-9]*\\.[0-9]|0\\.[1-9])\"")
  message(FATAL_ERROR "the gap never left 0.0:\n${hud}")
endif()

# The place's colour in the last frame: green when first, blue when second.
string(REGEX MATCH "HT_POSITION \"([1-4])" place "${shown}")
set(colour "")
if(CMAKE_MATCH_1 EQUAL 1)
  set(colour 01D71A)
elseif(CMAKE_MATCH_1 EQUAL 2)
  set(colour 4D88E1)
endif()
if(colour)
  file(GLOB frames ${DIR}/frames/frame_*.png)
  list(SORT frames)
  list(GET frames -1 lastframe)
  execute_process(COMMAND ${_emu} ${CHECK} --shade ${colour} 800 600 2 ${lastframe}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the last frame does not show the place in ${colour}: ${err}")
  endif()
endif()
