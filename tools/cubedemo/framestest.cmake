# Runs the cube headless for three frames with the frame dump on, then checks the pictures.
set(_emu ${BUILD}/run32)
file(REMOVE_RECURSE ${DIR})
# The processor's clock rate recorded, as a set-up machine has it: measuring it takes seconds
# under the emulator.
file(WRITE ${DIR}/root/registry.ini
     "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\n\"~MHz\"=dword:000003e8\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ2_HEADLESS=1 TZ2_ROOT=${DIR}/root TZ2_FRAME_DUMP=${DIR}/frames
                        ${_emu} ${CUBE} --frames 3
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tz2_cube ended with ${rc}")
endif()
file(GLOB frames ${DIR}/frames/frame_*.png)
list(LENGTH frames n)
# The set-up presents a cleared frame of its own before the cube's.
if(n LESS 3)
  message(FATAL_ERROR "expected the cube's 3 frames, found ${n} frames")
endif()
list(SORT frames)
math(EXPR first "${n} - 3")
list(SUBLIST frames ${first} 3 frames)
execute_process(COMMAND ${_emu} ${CHECK} 320 240 32 ${frames} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the frames do not show the cube")
endif()
