# The patchwork font test: the demo race with the option "patchwork", paused, with the debug
# readout shown over the pause page (patchwork.txt). One frame of the pause page must read the
# font test's lines and the page's own buttons (tesseract), and the log must not say that the
# font test's face did not load.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch> -DSTEPS=<steps> -DSCRIPT=<input script>
# -DOCR=<tesseract> -DPREP=<tz2_ocrprep> -DWORDS=<tz2_ocrwords>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(${STEPS})
set(ENV{OMP_THREAD_LIMIT} 1)
demo_race_scripted_frames(20)
demo_race_play(-checkpoints 0 -patchwork)
file(STRINGS ${DIR}/root/c/stdout.txt missing REGEX "no patchwork font test")
if(missing)
  message(FATAL_ERROR "${missing}")
endif()
# The pause page shows from 3 s to 4.5 s: at 60 frames a second, dumped frames 181 to 261.
set(phrases "Hello World" "test of Patchwork Font" "Are we doing okay" "Sphinx of Quartz" "Resume" "Quit race")
set(read "")
foreach(frame 000241 000261 000221)
  set(f ${DIR}/frames/frame_${frame}.png)
  if(NOT EXISTS ${f})
    continue()
  endif()
  frame_lacks(lacks ${f} ${phrases})
  if(lacks STREQUAL "")
    message(STATUS "frame_${frame}.png shows the font test over the pause page")
    return()
  endif()
  string(APPEND read "${lacks}\n")
endforeach()
message(FATAL_ERROR "no frame of the pause page shows the font test:\n${read}")
