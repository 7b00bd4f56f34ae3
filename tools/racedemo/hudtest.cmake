# Plays two demo races against the three computer racers with the drive script and the HUD's log
# on: the circuit, and the pursuit road (a point-to-point course, with traffic), and checks that
# once each race runs the HUD shows, over the scene, the speed with its unit, the gear, the lap
# count, the place with its ordinal out of the four racers (traffic is no racer), the gap to the
# nearest rival (not stuck at nothing), and the map with the car on it; and that the last dumped
# frame shows the place in its colour when the player is first or second.
# -DBUILD=<build dir> -DGAME=<tz2> -DCHECK=<tz2_pngcheck> -DDIR=<scratch> -DSTEPS=<steps>
# -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
demo_race_scripted_frames(60)
set(ENV{TZ2_HUD_LOG} 1)

# One race on the course with the options; `name` names it in the messages.
function(hud_check name laps)
  demo_race_fresh_run()
  demo_race_play(-aicops 0 -checkpoints 0 ${ARGN})
  file(STRINGS ${DIR}/root/c/stdout.txt hud REGEX "HudView 0 second [0-9]+: ")

  # The fields the view showed in its last logged second.
  set(last -1)
  foreach(line IN LISTS hud)
    if(line MATCHES "HudView 0 second ([0-9]+): ")
      set(last ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(last LESS 10)
    message(FATAL_ERROR "${name}: the HUD logged no second of the running race:\n${hud}")
  endif()
  set(shown "")
  foreach(line IN LISTS hud)
    if(line MATCHES "HudView 0 second ${last}: (.*)$")
      string(APPEND shown "${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  foreach(field "HT_SPEED \"[1-9][0-9]* MPH\"" "HT_GEAR \"[1-9]\"" "HT_STATS_1 \"[1-${laps}] of ${laps}\""
                "HT_POSITION \"(1st|2nd|3rd|4th)\"" "HT_NUM_RACERS \"4\"" "HT_SPLITS_OVERALL \"[-+][0-9]+\\.[0-9]\"")
    if(NOT shown MATCHES "${field}")
      message(FATAL_ERROR "${name}: second ${last} of the race: the HUD does not show ${field}:\n${shown}")
    endif()
  endforeach()
  # The gap is not stuck at nothing: some second shows a rival ahead or behind.
  if(NOT hud MATCHES "HT_SPLITS_OVERALL \"[-+]([1-9][0-9]*\\.[0-9]|0\\.[1-9])\"")
    message(FATAL_ERROR "${name}: the gap never left 0.0:\n${hud}")
  endif()
  # The map has its strip and the car on it, inside the track's box.
  if(NOT shown MATCHES "HudMap \"([1-9][0-9]*) (-?[01]\\.[0-9]+) (-?[01]\\.[0-9]+)\"")
    message(FATAL_ERROR "${name}: second ${last} of the race: no map with the car on it:\n${shown}")
  endif()
  foreach(coordinate ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
    if(coordinate GREATER 1.0 OR coordinate LESS -1.0)
      message(FATAL_ERROR "${name}: the car is off the map at ${coordinate}:\n${shown}")
    endif()
  endforeach()
  message(STATUS "${name}: second ${last}:\n${shown}")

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
      message(FATAL_ERROR "${name}: the last frame does not show the place in ${colour}: ${err}")
    endif()
  endif()
  file(REMOVE_RECURSE ${DIR}/${name})
  file(COPY ${DIR}/frames DESTINATION ${DIR}/${name})
endfunction()

set(course -track 1 -laps 2)
hud_check(circuit 2)
set(course -track 2 -laps 1)
hud_check(pursuitroad 1 -traffic)
