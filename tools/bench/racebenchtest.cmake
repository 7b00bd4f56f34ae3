# The simulation benchmark on the demo data for a few steps with one computer racer: both passes
# run, and the bench prints its summary line on its own output (the game's goes to its log).
# -DBUILD=<build dir> -DBENCH=<tz2_race_bench> -DDIR=<scratch>
include(${CMAKE_CURRENT_LIST_DIR}/../racedemo/demorun.cmake)
demo_race_setup(2000)
execute_process(COMMAND ${_emu} ${BENCH} --steps 20 -nofrontend -mode 1 -type 0 -track 0 -laps 1 -aicars 1 -aicops 0
                        -checkpoints 0
                WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the bench ended with ${rc}:\n${out}\n${err}")
endif()
foreach(line "race bench: 1 players, 1 computer racers, 0 traffic cars, 0 cops; 20 steps"
             "with drawing: " "without drawing: "
             "race bench: 2 cars, no drawing ")
  string(FIND "${out}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no \"${line}\" in the bench's output:\n${out}")
  endif()
endforeach()
if(NOT out MATCHES "race bench: 2 cars, no drawing [0-9]+\\.[0-9]+ sim-s/s, AI [0-9.]+ % of the step, physics [0-9.]+ %")
  message(FATAL_ERROR "the summary line is not whole:\n${out}")
endif()
