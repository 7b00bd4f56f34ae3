# Plays a demo race headless at car detail 3 with the HUD's log on, dumps every second frame
# from the start of the race view, and judges the view as a player sees it:
# - the camera holds steady: no frame differs far more from both its neighbours than they differ
#   from each other (tz2_framejump);
# - each HUD text stands out from what lies behind it by 3:1 or more in every frame
#   (tz2_hudcontrast, over the fields' boxes and colours from the HUD's log);
# - no car carries the data kit's test model (a translucent pane and a red, green and blue
#   triangle);
# - with eight racers on the grid, the first views show the road ahead of the player's car and
#   the car in the lower half.
# RACE: pursuit (the pursuit road with the arrest script), circuit (the demo circuit with the
# drive script) or grid (the straight road with seven computer racers and the drive script).
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch> -DSTEPS=<steps> [-DSCRIPT=<input>] -DRACE=<race>
# -DJUMP=<tz2_framejump> -DCONTRAST=<tz2_hudcontrast> -DCOUNT=<tz2_colourcount>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
if(SCRIPT)
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
endif()
set(ENV{TZ2_HUD_LOG} 1)
set(ENV{TZ2_FRAME_DUMP} ${DIR}/frames)
set(ENV{TZ2_FRAME_DUMP_EVERY} 2)
file(MAKE_DIRECTORY ${DIR}/frames)
if(RACE STREQUAL "pursuit")
  set(race -track 2 -laps 1 -aicars 3 -aicops 5 -traffic)
elseif(RACE STREQUAL "circuit")
  set(race -track 1 -laps 2 -aicars 3 -aicops 3 -traffic)
elseif(RACE STREQUAL "grid")
  set(race -track 0 -laps 1 -aicars 7 -aicops 1)
else()
  message(FATAL_ERROR "no race ${RACE}")
endif()
execute_process(COMMAND ${_emu} ${GAME} -nofrontend -mode 1 -type 0 ${race} -checkpoints 0 -cardetail 3
                WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the ${RACE} race ended with ${rc}:\n${out}")
endif()

# The race's frames: the title and the loading screen take the first eight.
file(GLOB all ${DIR}/frames/frame_*.png)
list(SORT all)
set(frames)
foreach(f IN LISTS all)
  if(f MATCHES "frame_0*([0-9]+)\\.png$" AND CMAKE_MATCH_1 GREATER 9)
    list(APPEND frames ${f})
  endif()
endforeach()
list(LENGTH frames n)
if(n LESS 100)
  message(FATAL_ERROR "the ${RACE} race dumped ${n} frames of its view")
endif()
set(failures "")

# The camera.
execute_process(COMMAND ${_emu} ${JUMP} ${frames} RESULT_VARIABLE rc OUTPUT_VARIABLE jumps ERROR_VARIABLE jumps)
string(REGEX MATCH "[0-9]+ frames, [0-9]+ jumps[^\n]*" summary "${jumps}")
message(STATUS "${RACE} camera: ${summary}")
if(NOT rc EQUAL 0)
  string(APPEND failures "the view jumps:\n${jumps}\n")
endif()

# The HUD's texts: each field's last box and every colour it was shown in, from the log.
file(STRINGS ${DIR}/root/c/stdout.txt shown REGEX "HudView 0 second [0-9]+: HT_[A-Z0-9_]+ \".*\" at ")
set(types)
foreach(line IN LISTS shown)
  if(line MATCHES ": (HT_[A-Z0-9_]+) \".*\" at ([0-9]+ [0-9]+ [0-9]+ [0-9]+) colour [0-9A-F][0-9A-F]([0-9A-F]+)$")
    set(type ${CMAKE_MATCH_1})
    list(APPEND types ${type})
    set(box_${type} "${CMAKE_MATCH_2}")
    list(APPEND colours_${type} ${CMAKE_MATCH_3})
  endif()
endforeach()
if(NOT types)
  message(FATAL_ERROR "the ${RACE} race's HUD logged no field:\n${shown}")
endif()
list(REMOVE_DUPLICATES types)
set(fields "")
foreach(type IN LISTS types)
  list(REMOVE_DUPLICATES colours_${type})
  string(REPLACE ";" "," colours "${colours_${type}}")
  string(APPEND fields "${type} ${box_${type}} ${colours}\n")
endforeach()
file(WRITE ${DIR}/hudfields.txt "${fields}")
execute_process(COMMAND ${_emu} ${CONTRAST} ${DIR}/hudfields.txt ${frames} RESULT_VARIABLE rc OUTPUT_VARIABLE texts
                ERROR_VARIABLE texts)
string(REGEX MATCH "[0-9]+ frames, [0-9]+ texts measured[^\n]*" summary "${texts}")
message(STATUS "${RACE} HUD: ${summary}")
if(NOT rc EQUAL 0 OR NOT summary MATCHES "texts measured")
  string(APPEND failures "HUD texts below 3:1:\n${texts}\n")
elseif(summary MATCHES " ([0-9]+) texts measured" AND CMAKE_MATCH_1 LESS n)
  string(APPEND failures "the HUD showed ${CMAKE_MATCH_1} texts in ${n} frames:\n${texts}\n")
endif()

# The test model on the cars: its triangle's green tip seen through its white pane (8AE88A) and
# its blue corner (1E09D7), in ten frames over the race.
math(EXPR step "${n} / 10")
foreach(i RANGE 0 9)
  math(EXPR at "${i} * ${step}")
  list(GET frames ${at} frame)
  execute_process(COMMAND ${_emu} ${COUNT} ${frame} =8AE88A =1E09D7 RESULT_VARIABLE rc OUTPUT_VARIABLE counts)
  if(NOT rc EQUAL 0 OR NOT counts MATCHES "=8AE88A ([0-9]+)\n=1E09D7 ([0-9]+)")
    message(FATAL_ERROR "cannot count the colours of ${frame}: ${counts}")
  endif()
  if(CMAKE_MATCH_1 GREATER 100 OR CMAKE_MATCH_2 GREATER 100)
    string(APPEND failures "${frame} shows the test model: ${CMAKE_MATCH_1} pixels of its green and "
                           "${CMAKE_MATCH_2} of its blue\n")
  endif()
endforeach()

# Eight cars on the grid: in the first views the player's car (its green paint, 189040) low in
# the frame, and the road (shades of 707070) just ahead of it.
if(RACE STREQUAL "grid")
  foreach(i RANGE 0 4)
    list(GET frames ${i} frame)
    execute_process(COMMAND ${_emu} ${COUNT} ${frame} --rect 0 300 800 300 ~707070 ~189040 OUTPUT_VARIABLE low)
    execute_process(COMMAND ${_emu} ${COUNT} ${frame} --rect 0 0 800 300 ~189040 OUTPUT_VARIABLE high)
    execute_process(COMMAND ${_emu} ${COUNT} ${frame} --rect 250 230 300 70 ~707070 OUTPUT_VARIABLE ahead)
    if(NOT low MATCHES "~707070 ([0-9]+)\n~189040 ([0-9]+)")
      message(FATAL_ERROR "cannot count the colours of ${frame}: ${low}")
    endif()
    set(road ${CMAKE_MATCH_1})
    set(car ${CMAKE_MATCH_2})
    if(NOT high MATCHES "~189040 ([0-9]+)")
      message(FATAL_ERROR "cannot count the colours of ${frame}: ${high}")
    endif()
    set(above ${CMAKE_MATCH_1})
    if(NOT ahead MATCHES "~707070 ([0-9]+)")
      message(FATAL_ERROR "cannot count the colours of ${frame}: ${ahead}")
    endif()
    set(before ${CMAKE_MATCH_1})
    message(STATUS "${frame}: lower half ${car} car and ${road} road pixels, upper half ${above} car, "
                   "${before} road ahead")
    math(EXPR half "${car} / 2")
    if(car LESS 4800 OR road LESS car OR above GREATER half OR before LESS 1500)
      string(APPEND failures "${frame}: the grid's view shows ${car} car and ${road} road pixels in its lower half, "
                             "${above} car pixels in its upper half and ${before} road pixels ahead of the car\n")
    endif()
  endforeach()
endif()

if(failures)
  message(FATAL_ERROR "the ${RACE} race's view:\n${failures}")
endif()
