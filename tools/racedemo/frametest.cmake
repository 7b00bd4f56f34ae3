# Plays the first two seconds of the demo race headless five times, dumping its frames, and
# compares the last frames:
# - without the figures' definition (the level's two walking figures are not drawn), the frame
#   differs from the plain race's in a small region only: the figures;
# - the chase camera's first view of the grid shows the player's car low in the frame with the
#   road around it: its lower half holds more road than car;
# - seen from the bumper, with -aidebugcops coloured marker triangles with black outlines stand
#   above the cars, and with -aidraw the route network's lines and cubes are drawn.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIFF=<tz2_framediff> -DCOUNT=<tz2_colourcount> -DDIR=<scratch>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(120)
set(ENV{TZ2_FRAME_DUMP_EVERY} 20)

# Runs the race with extra options, with the camera of the input script SCRIPT when set;
# out_var gets the last dumped frame.
function(race name out_var)
  if(SCRIPT)
    set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
  else()
    unset(ENV{TZ2_INPUT_SCRIPT})
  endif()
  file(MAKE_DIRECTORY ${DIR}/${name}/frames)
  set(ENV{TZ2_FRAME_DUMP} ${DIR}/${name}/frames)
  execute_process(COMMAND ${_emu} ${GAME}
                          -nofrontend -mode 1 -type 0 -track 0 -laps 1 -aicars 3 -aicops 1 -checkpoints 0 ${ARGN}
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${name} race ended with ${rc}:\n${out}")
  endif()
  file(GLOB frames ${DIR}/${name}/frames/frame_*.png)
  list(LENGTH frames n)
  if(n EQUAL 0)
    message(FATAL_ERROR "the ${name} race dumped no frames")
  endif()
  list(SORT frames)
  list(GET frames -1 last)
  set(${out_var} ${last} PARENT_SCOPE)
endfunction()

# Compares a frame with the plain race's; out_var gets: changed black coloured x0 y0 x1 y1.
function(compare plain other out_var)
  execute_process(COMMAND ${_emu} ${DIFF} ${plain} ${other} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compare ${plain} and ${other}: ${out}")
  endif()
  if(out MATCHES "^0 pixels differ")
    set(${out_var} "0;0;0;0;0;0;0" PARENT_SCOPE)
  elseif(out MATCHES "^([0-9]+) pixels differ, ([0-9]+) black, ([0-9]+) coloured, within \\(([0-9]+), ([0-9]+)\\)-\\(([0-9]+), ([0-9]+)\\)")
    set(${out_var} "${CMAKE_MATCH_1};${CMAKE_MATCH_2};${CMAKE_MATCH_3};${CMAKE_MATCH_4};${CMAKE_MATCH_5};${CMAKE_MATCH_6};${CMAKE_MATCH_7}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "unexpected comparison: ${out}")
  endif()
  message(STATUS "${other}: ${out}")
endfunction()

race(plain plain)
get_filename_component(plain_name ${plain} NAME)

# The grid from the chase camera: in the lower half of the first view, the road's asphalt (shades
# of 707070) against the player's car (shades of its green paint, 189040). The car must show, and
# the camera stand far enough back and high enough that the road about it fills more of the half.
file(GLOB views ${DIR}/plain/frames/frame_*.png)
list(SORT views)
list(GET views 1 grid)
execute_process(COMMAND ${_emu} ${COUNT} ${grid} --rect 0 300 800 300 ~707070 ~189040
                RESULT_VARIABLE rc OUTPUT_VARIABLE counts ERROR_VARIABLE counts)
if(NOT rc EQUAL 0 OR NOT counts MATCHES "~707070 ([0-9]+)\n~189040 ([0-9]+)")
  message(FATAL_ERROR "cannot count the colours of ${grid}: ${counts}")
endif()
set(road ${CMAKE_MATCH_1})
set(car ${CMAKE_MATCH_2})
message(STATUS "the grid's lower half: ${road} road pixels, ${car} car pixels")
if(car LESS 4800)
  message(FATAL_ERROR "the chase camera's view of the grid shows no player's car in its lower half: ${car} pixels")
endif()
if(road LESS car)
  message(FATAL_ERROR "the chase camera's view of the grid shows less road (${road} pixels) than car (${car}) in its lower half")
endif()

# Without the figures.
file(RENAME ${DIR}/data/ACTORS/ActorDef/Pedestrian.adf ${DIR}/Pedestrian.adf)
race(nofigures nofigures)
file(RENAME ${DIR}/Pedestrian.adf ${DIR}/data/ACTORS/ActorDef/Pedestrian.adf)
get_filename_component(name ${nofigures} NAME)
if(NOT name STREQUAL plain_name)
  message(FATAL_ERROR "the runs dumped different frames: ${plain_name} and ${name}")
endif()
compare(${plain} ${nofigures} figures)
list(GET figures 0 changed)
list(GET figures 3 x0)
list(GET figures 5 x1)
# Two small figures: some pixels, far from the whole picture.
if(changed LESS 30 OR changed GREATER 40000)
  message(FATAL_ERROR "the figures changed ${changed} pixels of the frame")
endif()

# The AI's drawings, seen from the bumper.
set(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/bumpercam.txt)
race(bumper bumper)
race(cops cops -aidebugcops)
compare(${bumper} ${cops} markers)
list(GET markers 0 changed)
list(GET markers 1 black)
list(GET markers 2 coloured)
if(changed LESS 300 OR black LESS 20 OR coloured LESS 300)
  message(FATAL_ERROR "-aidebugcops drew ${changed} pixels, ${black} black and ${coloured} coloured: no outlined markers")
endif()

race(network network -aidraw)
compare(${bumper} ${network} paths)
list(GET paths 0 changed)
list(GET paths 2 coloured)
if(changed LESS 200 OR coloured LESS 100)
  message(FATAL_ERROR "-aidraw drew ${changed} pixels, ${coloured} coloured: no route network")
endif()
