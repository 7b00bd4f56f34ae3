# The layout editor (-gedit) headless on the demo data's loose layouts, driven by the input
# script SCRIPT: it opens a sample layout written here, opens the root row of its object tree,
# selects its button and quits. Checks that the game ends with 0; that, between a frame with the
# root row closed and one with it open, only the tree's area changed, by the rows of the layout's
# objects; that the file dialog and the quit question stand on their own backdrops (the quit
# question over the property list); and, with OCR, that the tool buttons' labels and the
# button's keys and values read whole.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIFF=<tz2_framediff> -DCOUNT=<tz2_colourcount> -DDIR=<scratch>
# -DSCRIPT=<input script> [-DOCR=<tesseract> -DPREP=<tz2_ocrprep> -DWORDS=<tz2_ocrwords>]
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
file(REMOVE_RECURSE ${DIR})
# The editor reads its layouts from "..\..\ART\UI", two folders above the one the game runs in.
set(data ${DIR}/game/data)
set(layouts ${DIR}/ART/UI)
file(MAKE_DIRECTORY ${DIR}/root ${data} ${DIR}/frames)
set(ENV{TZ2_ROOT} ${DIR}/root)
set(ENV{TZ2_HEADLESS} 1)
set(ENV{TZ2_VIRTUAL_TIME} 1)
set(ENV{TZ2_NO_PIXELS} 1)
execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/demodata.sh ${BUILD} ${data} ${layouts}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "demo data: ${rc} ${err}")
endif()
# The sample sorts first in the file list: three named objects, one with a file of its own.
file(WRITE "${layouts}/!Sample.gui"
     "[Title.GText]\nGUI.mBounds=[40, 10] 300, 20\nGUI.mText=Sample\n"
     "[Panel.GWidget]\nCHILDREN=SampleKids.gui\nGUI.mBounds=[40, 40] 300, 200\n"
     "[Go.GButton]\nGUI.mBounds=[40, 260] 120, 24\nGUI.mText=Go\nGButton.mButtonStyle=BS_GREYBUTTON\n")
file(WRITE ${layouts}/SampleKids.gui "[Inner.GText]\nGUI.mBounds=[10, 10] 100, 20\nGUI.mText=Inner\n")
set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
set(ENV{TZ2_FRAME_DUMP} ${DIR}/frames)
set(ENV{TZ2_FRAME_DUMP_EVERY} 30)
execute_process(COMMAND ${BUILD}/run32 ${GAME} -gedit WORKING_DIRECTORY ${data}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the editor ended with ${rc}:\n${out}")
endif()
# A frame comes every 16 ms or so: about 6.1 s in (the root row selected at 5 s, still closed) and
# 8 s in (the row opened at 7 s); only the tree has the focus and changes between them.
set(closed ${DIR}/frames/frame_000391.png)
set(opened ${DIR}/frames/frame_000511.png)
if(NOT EXISTS ${closed} OR NOT EXISTS ${opened})
  file(GLOB frames ${DIR}/frames/*.png)
  message(FATAL_ERROR "frames missing; dumped: ${frames}")
endif()
execute_process(COMMAND ${BUILD}/run32 ${DIFF} ${closed} ${opened} RESULT_VARIABLE rc OUTPUT_VARIABLE diff
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "framediff: ${err}")
endif()
# The tree lies at (440, 18) 200 by 150 of the layout space: (550, 22)-(800, 210) on the view.
if(NOT diff MATCHES "^([0-9]+) pixels differ, [0-9]+ black, [0-9]+ coloured, within \\(([0-9]+), ([0-9]+)\\)-\\(([0-9]+), ([0-9]+)\\)")
  message(FATAL_ERROR "opening the root row changed nothing: ${diff}")
endif()
set(count ${CMAKE_MATCH_1})
if(count LESS 300 OR CMAKE_MATCH_2 LESS 550 OR CMAKE_MATCH_3 LESS 22 OR CMAKE_MATCH_5 GREATER 210)
  message(FATAL_ERROR "the change is not the tree's rows: ${diff}")
endif()
# Quitting saved the screen's objects back into the sample.
file(READ "${layouts}/!Sample.gui" saved)
if(NOT saved MATCHES "\\[Panel\\.GWidget\\]")
  message(FATAL_ERROR "the sample was not saved on quitting:\n${saved}")
endif()
# The dialogs' backdrop: shades of its top colour over most of the dialog, the file dialog over
# the black desktop (1.5 s in) and the quit question over the tree panel's property list (10.5 s).
foreach(shown "000121 220 120 360 360" "000661 220 258 330 86")
  separate_arguments(at UNIX_COMMAND "${shown}")
  list(POP_FRONT at frame)
  execute_process(COMMAND ${BUILD}/run32 ${COUNT} ${DIR}/frames/frame_${frame}.png --rect ${at} ~343A46
                  RESULT_VARIABLE rc OUTPUT_VARIABLE counts ERROR_VARIABLE err)
  list(GET at 2 w)
  list(GET at 3 h)
  math(EXPR half "${w} * ${h} / 2")
  if(NOT rc EQUAL 0 OR NOT counts MATCHES "343A46 ([0-9]+)" OR CMAKE_MATCH_1 LESS half)
    message(FATAL_ERROR "the dialog of frame_${frame}.png has no backdrop: ${counts}${err}")
  endif()
endforeach()
if(OCR)
  set(ENV{OMP_THREAD_LIMIT} 1)
  frame_lacks(lacks ${DIR}/frames/frame_000601.png "To bottom" "Tab order" "Add hook" "Backdrop" "Rename"
              "GButton.mButtonStyle BS_GREY" "GWidget.mWidgetStyle NULL" "GUI.mLayout")
  if(NOT lacks STREQUAL "")
    message(FATAL_ERROR "the editor's labels and properties do not read whole: ${lacks}")
  endif()
endif()
