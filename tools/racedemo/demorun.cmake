# The demo data set in `dest`. The demo_data check writes it once for a test run to
# ${BUILD}/testroot/demodata (under the emulator the data kit takes longer than many checks'
# races); a check copies that set when it is complete and newer than the data kit and this
# script, and writes its own otherwise (a check run by hand).
function(demo_data_write dest)
  set(shared ${BUILD}/testroot/demodata)
  set(kit ${BUILD}/datakit)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/demodata.sh)
  set(layouts ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/frontendgui.sh)
  if(EXISTS ${shared}/complete AND EXISTS ${kit} AND NOT ${kit} IS_NEWER_THAN ${shared}/complete
     AND NOT ${script} IS_NEWER_THAN ${shared}/complete AND NOT ${layouts} IS_NEWER_THAN ${shared}/complete)
    file(COPY ${shared}/data/ DESTINATION ${dest})
    # The install record in the game's root names the data folder: this copy's.
    if(DEFINED ENV{TZ2_ROOT})
      execute_process(COMMAND ${BUILD}/datakit-run install ${dest} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "demo data: ${rc} ${err}")
      endif()
    endif()
    return()
  endif()
  execute_process(COMMAND ${script} ${BUILD} ${dest} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "demo data: ${rc} ${err}")
  endif()
endfunction()

# What every headless demo-race check starts with: a fresh scratch folder DIR with the game's
# root and the demo data written by datakit from BUILD, the game headless on virtual time for
# `steps` race steps, drawing only the frames a dump keeps (the checks read logs and dumped frames;
# pixel work is most of a race's time, far more under the emulator), and _emu the build's runner
# of 32-bit programs (the emulator where needed).
macro(demo_race_setup steps)
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR}/root ${DIR}/data)
  set(ENV{TZ2_ROOT} ${DIR}/root)
  set(ENV{TZ2_HEADLESS} 1)
  set(ENV{TZ2_VIRTUAL_TIME} 1)
  set(ENV{TZ2_RACE_STEPS} ${steps})
  set(ENV{TZ2_NO_PIXELS} 1)
  demo_data_write(${DIR}/data)
  set(_emu ${BUILD}/run32)
endmacro()

# Plays the demo course without the menus: the player and three computer racers, on the track
# and laps in `course` (the straight demo road, one lap, when not set), with the further options
# given; a run that does not end cleanly fails the check. Leaves the game's output in `out`.
macro(demo_race_play)
  if(NOT DEFINED course)
    set(course -track 0 -laps 1)
  endif()
  execute_process(COMMAND ${_emu} ${GAME} -nofrontend -mode 1 -type 0 ${course} -aicars 3 ${ARGN}
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${out}")
  endif()
endmacro()

# A run driven by the input script SCRIPT that dumps every `every`-th frame to ${DIR}/frames.
macro(demo_race_scripted_frames every)
  file(MAKE_DIRECTORY ${DIR}/frames)
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPT})
  set(ENV{TZ2_FRAME_DUMP} ${DIR}/frames)
  set(ENV{TZ2_FRAME_DUMP_EVERY} ${every})
endmacro()

# Before one of several runs that are compared: the same saved state for each (the network
# preferences a run writes at its end would be read by the next), no earlier log or frames, and
# the frames dumped to ${DIR}/frames.
macro(demo_race_fresh_run)
  file(REMOVE_RECURSE ${DIR}/root/c ${DIR}/frames "${DIR}/root/Documents/Qv Games/Korvane Zelmora 2/netprefs.ini")
  file(MAKE_DIRECTORY ${DIR}/frames)
  set(ENV{TZ2_FRAME_DUMP} ${DIR}/frames)
endmacro()

# After such a run: its log, its audit lines and the checksums of its frames under ${DIR}/${name}.
function(demo_race_keep_run name)
  file(GLOB frames ${DIR}/frames/*.png)
  set(sums "")
  foreach(f IN LISTS frames)
    file(MD5 ${f} sum)
    get_filename_component(n ${f} NAME)
    string(APPEND sums "${n} ${sum}\n")
  endforeach()
  file(MAKE_DIRECTORY ${DIR}/${name})
  file(WRITE ${DIR}/${name}/frames.txt "${sums}")
  file(COPY ${DIR}/root/c/stdout.txt ${DIR}/root/c/audits.txt DESTINATION ${DIR}/${name})
endfunction()

# Two kept runs must have left the same log, audit lines (the platform clock's reading at the
# race's end included) and frames.
function(demo_race_same_runs a_name b_name)
  foreach(f stdout.txt audits.txt frames.txt)
    file(READ ${DIR}/${a_name}/${f} a)
    file(READ ${DIR}/${b_name}/${f} b)
    if(NOT a STREQUAL b)
      message(FATAL_ERROR "two runs with one input script differ in ${f}:\n${a}\n${b}")
    endif()
  endforeach()
endfunction()

# What a frame reads, by optical character recognition, into the .txt (its text) and the .tsv (its
# words with their boxes) beside it: the frame made a clean page of black letters on white (PREP,
# tz2_ocrprep, with the options in PREP_STYLE: --outlined for the HUD's outlined lettering) and read
# by OCR (tesseract).
function(frame_read png)
  string(REGEX REPLACE "\\.png$" "" f ${png})
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "no frame ${png}")
  endif()
  execute_process(COMMAND ${BUILD}/run32 ${PREP} ${PREP_STYLE} ${png} ${f}.pgm RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tz2_ocrprep ${png}: ${rc} ${err}")
  endif()
  execute_process(COMMAND ${OCR} ${f}.pgm ${f} --psm 11 txt tsv RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${f}.txt OR NOT EXISTS ${f}.tsv)
    message(FATAL_ERROR "tesseract ${f}.pgm: ${rc} ${err}")
  endif()
endfunction()

# Whether a frame reads every phrase given, each in letters that stand out from what is around
# them (frame_read, then WORDS, tz2_ocrwords, with a little tolerance for misread letters). Sets
# `out` to "" when it does, else to what it lacks and what it read.
function(frame_lacks out png)
  frame_read(${png})
  string(REGEX REPLACE "\\.png$" "" f ${png})
  execute_process(COMMAND ${BUILD}/run32 ${WORDS} ${PREP_STYLE} ${png} ${f}.tsv -- ${ARGN} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE lacks)
  set(txt ${f}.txt)
  set(${out} "" PARENT_SCOPE)
  if(NOT rc EQUAL 0)
    file(READ ${txt} text)
    set(${out} "${png} lacks:\n${lacks}it reads:\n${text}" PARENT_SCOPE)
  endif()
endfunction()
