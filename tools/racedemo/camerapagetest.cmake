# Plays the demo race twice with the camera pages of the debug console open, once with a change
# of "Arm Height:" on the tuning page and once without it, dumping a frame every half second, and
# checks from the frames:
# - on the camera page and the tuning page the rows are drawn as texts without boxes over the
#   race view, and the HUD (its texts are the only pure white) is hidden; before the console opens
#   and after it closes the HUD shows;
# - the two runs dump the same frames until the change and different ones after it, different over
#   the whole race view (the camera moved), not only in the row's value;
# - both runs end cleanly, without an assertion.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIFF=<tz2_framediff> -DCOUNT=<tz2_colourcount> -DDIR=<scratch>
# -DSTEPS=<steps> -DSCRIPT=<input script>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})

# The dumped frame (one every half second) nearest to a moment of the script's clock, in ms: the
# frames come at the display's pace, sixty a second, and run about a tenth of a second ahead of
# the script's clock (the frames of the load before it starts).
set(frame_lead_ms 100)
function(frame_at ms out_var)
  math(EXPR half_seconds "(${ms} + ${frame_lead_ms} + 250) / 500")
  math(EXPR frame "${half_seconds} * 30 + 1")
  set(${out_var} ${frame} PARENT_SCOPE)
endfunction()
# Each in the middle of what the script shows: the race before the console (opened at 5.6 s), the
# camera page (6.8 s to 8.3 s), the tuning page before and after the change (at 10.4 s; Tab goes
# back at 12.4 s), and the race after the console closed (13.1 s).
frame_at(4000 race_frame)
frame_at(7550 camera_frame)
frame_at(9800 before_frame)
frame_at(11400 after_frame)
frame_at(14000 closed_frame)

set(hud_white FFFFFF)
# The focused row's and the other rows' boxes and their border.
set(boxes 6666FF 4C4CCC 000066)
set(row_text FFFF7F)
set(focused_text 7FFF7F)

function(race name script)
  demo_race_fresh_run()
  set(SCRIPT ${script})
  demo_race_scripted_frames(30)
  demo_race_play(-checkpoints 0)
  if(out MATCHES "Assertion Failed[^\n]*\n[^\n]*\n[^\n]*")
    message(FATAL_ERROR "the ${name} run asserted: ${CMAKE_MATCH_0}")
  endif()
  file(STRINGS ${DIR}/root/c/stdout.txt ends REGEX "FE::RunRace end: racer 0 ")
  if(ends STREQUAL "")
    message(FATAL_ERROR "the ${name} run's race did not end")
  endif()
  file(REMOVE_RECURSE ${DIR}/${name})
  file(RENAME ${DIR}/frames ${DIR}/${name})
endfunction()

function(frame_path run number out_var)
  string(LENGTH "${number}" n)
  math(EXPR pad "6 - ${n}")
  string(REPEAT "0" ${pad} zeros)
  set(path ${DIR}/${run}/frame_${zeros}${number}.png)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "no frame ${path}")
  endif()
  set(${out_var} ${path} PARENT_SCOPE)
endfunction()

# Sets <colour>_count in the caller for each colour, from the frame of the run.
function(count_colours run number)
  frame_path(${run} ${number} path)
  execute_process(COMMAND ${_emu} ${COUNT} ${path} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot count the colours of ${path}: ${out}")
  endif()
  string(REGEX MATCHALL "[0-9A-F]+ [0-9]+" lines "${out}")
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" pair "${line}")
    list(GET pair 0 colour)
    list(GET pair 1 count)
    set(${colour}_count ${count} PARENT_SCOPE)
  endforeach()
  message(STATUS "${run} frame ${number}: ${out}")
endfunction()

# No pixel of a row box's colours; reads the counts count_colours set in the caller.
macro(expect_no_boxes what)
  foreach(box IN LISTS boxes)
    if(NOT ${box}_count EQUAL 0)
      message(FATAL_ERROR "${what}: ${${box}_count} pixels of the box colour ${box}")
    endif()
  endforeach()
endmacro()

# The console's rows without boxes and no HUD.
function(expect_page run number what)
  # The lettering is filtered: its colours within a few steps count.
  count_colours(${run} ${number} ${hud_white} ${boxes} =${row_text} =${focused_text})
  # The HUD's lettering is about a thousand pure white pixels; a glint of the scene may add one.
  if(${hud_white}_count GREATER 20)
    message(FATAL_ERROR "${what}: the HUD shows (${${hud_white}_count} white pixels)")
  endif()
  expect_no_boxes("${what}")
  if(${row_text}_count LESS 1000 OR ${focused_text}_count LESS 150)
    message(FATAL_ERROR "${what}: the rows are not drawn")
  endif()
endfunction()

function(expect_race run number what)
  count_colours(${run} ${number} ${hud_white} ${boxes})
  # The HUD's lettering: about a thousand pure white pixels of its antialiased figures and labels.
  if(${hud_white}_count LESS 400)
    message(FATAL_ERROR "${what}: no HUD")
  endif()
  expect_no_boxes("${what}")
endfunction()

# Sets changed, width and height (of the changed region) in the caller.
function(compare number)
  frame_path(changed ${number} a)
  frame_path(unchanged ${number} b)
  execute_process(COMMAND ${_emu} ${DIFF} ${a} ${b} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "frame ${number}: ${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cannot compare ${a} and ${b}: ${out}")
  endif()
  if(out MATCHES "^0 pixels differ")
    set(changed 0 PARENT_SCOPE)
    set(width 0 PARENT_SCOPE)
    set(height 0 PARENT_SCOPE)
  elseif(out MATCHES "^([0-9]+) pixels differ, [0-9]+ black, [0-9]+ coloured, within \\(([0-9]+), ([0-9]+)\\)-\\(([0-9]+), ([0-9]+)\\)")
    set(changed ${CMAKE_MATCH_1} PARENT_SCOPE)
    math(EXPR w "${CMAKE_MATCH_4} - ${CMAKE_MATCH_2}")
    math(EXPR h "${CMAKE_MATCH_5} - ${CMAKE_MATCH_3}")
    set(width ${w} PARENT_SCOPE)
    set(height ${h} PARENT_SCOPE)
  else()
    message(FATAL_ERROR "unexpected comparison: ${out}")
  endif()
endfunction()

race(changed ${SCRIPT})
file(READ ${SCRIPT} keys)
# The same keys with the change made a tap of the left Shift key, which keeps the throttle's
# repeats away as the change did.
string(REGEX REPLACE "(\"Arm Height:\"\\.\n[0-9]+ key )Right( down\n[0-9]+ key )Right" "\\1Left_Shift\\2Left_Shift"
       keys "${keys}")
if(NOT keys MATCHES "change of \"Arm Height:\"\\.\n[0-9]+ key Left_Shift down")
  message(FATAL_ERROR "no change of \"Arm Height:\" found in ${SCRIPT}")
endif()
file(WRITE ${DIR}/unchanged.txt "${keys}")
race(unchanged ${DIR}/unchanged.txt)

expect_race(changed ${race_frame} "before the console opened")
expect_page(changed ${camera_frame} "the camera page")
expect_page(changed ${before_frame} "the tuning page")
expect_page(changed ${after_frame} "the tuning page after the change")
expect_race(changed ${closed_frame} "after the console closed")

compare(${before_frame})
if(NOT changed EQUAL 0)
  message(FATAL_ERROR "the runs differ before the change")
endif()
compare(${after_frame})
if(changed LESS 40000 OR width LESS 400 OR height LESS 300)
  message(FATAL_ERROR "after the change of \"Arm Height:\" ${changed} pixels differ within ${width} x ${height}: the view did not move")
endif()
