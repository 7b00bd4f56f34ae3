# Plays the demo circuit with the drive script and checks that the HUD's rear-view mirror shows
# the picture behind the car, not only its black fill: every frame of the running race that has
# the mirror's grey edge at the right of its rectangle has, inside it, mostly pixels other than
# black. Without pixels only dumped frames are drawn, while the rear view is rendered on every
# other frame: dumping every 61st frame, the kept frames fall on both kinds, those that render the
# rear view and those that only show what the frame before rendered.
# -DBUILD=<build dir> -DGAME=<tz2> -DCOUNT=<tz2_colourcount> -DDIR=<scratch> -DSTEPS=<steps>
# -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
demo_race_scripted_frames(61)
set(course -track 1 -laps 2)
demo_race_play(-aicops 0 -checkpoints 0)
if(out MATCHES "Assertion Failed[^\n]*\n[^\n]*\n[^\n]*")
  message(FATAL_ERROR "the race asserted: ${CMAKE_MATCH_0}")
endif()

# The mirror of the demo HUD, [220, 10] 200 x 60 of 640 x 480, on the 800 x 600 frame: its
# picture inside (a margin kept off the edges) and the 4-pixel grey strip from its last column.
set(inside 280 16 236 68)
math(EXPR inside_area "236 * 68")
set(edge 524 13 4 74)

file(GLOB frames ${DIR}/frames/frame_*.png)
list(SORT frames)
list(LENGTH frames n)
if(n LESS 3)
  message(FATAL_ERROR "only ${n} frames dumped")
endif()
set(shown "")
set(unshown "")
set(report "")
foreach(frame IN LISTS frames)
  execute_process(COMMAND ${_emu} ${COUNT} ${frame} --rect ${inside} 000000 RESULT_VARIABLE rc1 OUTPUT_VARIABLE black)
  execute_process(COMMAND ${_emu} ${COUNT} ${frame} --rect ${edge} 606060 RESULT_VARIABLE rc2 OUTPUT_VARIABLE grey)
  if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
    message(FATAL_ERROR "cannot count the colours of ${frame}")
  endif()
  string(REGEX REPLACE "^[0-9A-F]+ ([0-9]+).*$" "\\1" black "${black}")
  string(REGEX REPLACE "^[0-9A-F]+ ([0-9]+).*$" "\\1" grey "${grey}")
  get_filename_component(name ${frame} NAME)
  string(APPEND report "${name}: ${black} black inside, ${grey} grey on the edge\n")
  # The edge is drawn with the fill, and a picture leaves at most a quarter of the inside black.
  math(EXPR black_limit "${inside_area} / 4")
  if(grey GREATER 200)
    if(black LESS black_limit)
      list(APPEND shown ${name})
    else()
      list(APPEND unshown ${name})
    endif()
  endif()
endforeach()
list(LENGTH shown n_shown)
if(unshown OR n_shown LESS 2)
  message(FATAL_ERROR "the rear-view mirror shows its black fill without the picture in ${unshown} "
                      "(its picture in ${n_shown} frames):\n${report}")
endif()
message(STATUS "the mirror shows its picture in ${shown}:\n${report}")
